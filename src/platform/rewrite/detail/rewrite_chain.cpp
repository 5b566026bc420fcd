#include "platform/rewrite/detail/rewrite_chain.h"

namespace kalvo::detail {

std::unique_ptr<ByteSource> settledView(const ByteSource& below, const Leftover& leftover)
{
    const RewritePlan& plan = leftover.plan;
    switch (leftover.kind) {
    case Leftover::Kind::Prepared:
        return std::make_unique<MappedSource>(below, plan.oldSize, std::vector<RewritePiece> {},
            std::vector<BytesPut> {{0, leftover.headerOverFirst ? plan.oldFirstBytes : QByteArray()}});
    case Leftover::Kind::Copied:
        return std::make_unique<MappedSource>(below, plan.newSize, std::vector<RewritePiece> {});
    case Leftover::Kind::Unfinished: {
        // The first bytes go in over the pieces, which the header keeps from that place.
        std::vector<RewritePiece> pieces = leftover.placed;
        pieces.insert(pieces.end(), leftover.pieces.begin(), leftover.pieces.end());
        return std::make_unique<MappedSource>(
            below, plan.newSize, std::move(pieces), std::vector<BytesPut> {{0, plan.firstBytes}});
    }
    case Leftover::Kind::Damaged:
    case Leftover::Kind::None:
        break;
    }
    const WriteOver& over = leftover.writeOver;
    const qint64 size = over.sizeAfter(below.size());
    std::vector<RewritePiece> pieces = over.pieces;
    if (over.dropFrom < size)
        pieces.push_back({over.dropFrom, over.dropTo, size - over.dropFrom});
    return std::make_unique<MappedSource>(below, size, std::move(pieces), over.puts());
}

Result<RecordChain> RecordChain::read(
    const ByteSource& file, const Leftover& newest, const QString& path, TrailerSearch search)
{
    RecordChain chain;
    Leftover leftover = newest;
    // Setting a record right takes its trailer, or its header, out of what is read next: a file
    // holds no more records than it holds headers' worth of bytes. One that seems to is taken
    // for damaged, past telling.
    for (qint64 most = file.size() / HeaderSize + 1; leftover.kind != Leftover::Kind::None; --most) {
        if (most == 0) {
            chain.m_damaged = true;
            break;
        }
        chain.m_damaged = chain.m_damaged || leftover.kind == Leftover::Kind::Damaged;
        const ByteSource& below = chain.m_views.empty() ? file : *chain.m_views.back();
        chain.m_views.push_back(settledView(below, leftover));
        auto next = readLeftover(*chain.m_views.back(), path, search);
        if (!next)
            return next.error();
        leftover = std::move(*next);
    }
    return chain;
}

} // namespace kalvo::detail
