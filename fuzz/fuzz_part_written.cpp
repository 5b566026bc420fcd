// A file as a cut-off save could leave it, its fields, pieces and bytes taken from the input and
// its header and trailer sealed with their checksums, so that the input reaches past them, with
// tags or other bytes before and after it; or the input as it stands. What a reader is shown
// of the file must be exactly what finishing it, or writing over it where nothing can finish
// it, leaves, and neither makes a file longer; a whole file reads as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/detail/rewrite_steps.h"
#include "platform/file_rewrite.h"

namespace {

class Input final {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }
    qint64 next(qint64 below)
    {
        const qint64 value = m_at + 1 < m_size ? qint64(m_data[m_at] | m_data[m_at + 1] << 8) : 0;
        m_at += 2;
        return below > 0 ? value % below : 0;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

QByteArray sealedFile(QByteArrayView bytes, Input& input)
{
    using namespace kalvo::detail;
    RewritePlan plan;
    plan.id = newRewriteId();
    plan.stage = input.next(2) == 0 ? RewritePlan::Stage::Prepared : RewritePlan::Stage::Copied;
    plan.oldSize = input.next(2048);
    plan.newSize = input.next(2048);
    plan.stagingStart = std::max({plan.oldSize, plan.newSize, HeaderSize}) + input.next(16);
    QByteArray file = bytes.first(std::min<qsizetype>(bytes.size(), plan.stagingStart)).toByteArray();
    file = file.leftJustified(plan.stagingStart, 'z', true);
    std::vector<kalvo::RewritePiece> pieces;
    for (qint64 count = input.next(6); count > 0; --count) {
        const qint64 target = input.next(plan.newSize + 1);
        const qint64 length = input.next(plan.newSize - target + 1);
        pieces.push_back(
            {target, plan.stagingStart + input.next(file.size() - plan.stagingStart + 1), length});
        file.append(QByteArray(length, char('a' + count)));
    }
    plan.tableStart = file.size();
    for (auto& piece : pieces)
        piece.source = std::min(piece.source, plan.tableStart - piece.length);
    plan.pieceCount = qint64(pieces.size());
    const QByteArray table = encodeTable(pieces);
    plan.tableSum = tableSumOf(table);
    file.append(table);
    plan.trailerStart = trailerStartAfter(file.size());
    plan.firstBytes = QByteArray(std::min(HeaderSize, plan.newSize), char('F' + input.next(3)));
    plan.oldFirstBytes = QByteArray(std::min(HeaderSize, plan.oldSize), char('O' + input.next(3)));
    file = file.leftJustified(plan.trailerStart, '\0') + encodeTrailer(plan);
    if (input.next(2) == 0)
        file.replace(
            0, HeaderSize, encodeHeader({plan.id, HeaderFields::Stage(1 + input.next(2)), plan.fileSize()}));
    // Tags that another tag tool put before or after it, and bytes that no tool puts there.
    if (input.next(3) == 0)
        file.prepend(QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, 't'));
    switch (input.next(6)) {
    case 0:
        file.append(QByteArray("TAG").leftJustified(128, 'v'));
        break;
    case 1:
        file.append("LYRICSBEGIN" + QByteArray(input.next(5101), 'l') + "LYRICSEND");
        break;
    case 2:
        file.append(QByteArray("ID3\x04\0\x10\0\0\0\x08", 10) + QByteArray(8, 'f')
            + QByteArray("3DI\x04\0\x10\0\0\0\x08", 10));
        break;
    case 3:
        file.append(QByteArray(input.next(1200), 'j'));
        break;
    default:
        break;
    }
    return file;
}

// What finishing the file's cut-off save, or writing over it, leaves of it, its record looked
// for as `search` says; nothing where it holds none, or a read or write failed.
std::optional<QByteArray> settled(
    const QByteArray& file, kalvo::detail::TrailerSearch search, kalvo::detail::Leftover& leftover)
{
    using kalvo::detail::Leftover;
    const int fd = ::memfd_create("settled", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, file.constData(), std::size_t(file.size())) != file.size())
        __builtin_trap();
    const auto read = kalvo::detail::readLeftover(fd, file.size(), {}, search);
    struct stat info { };
    std::optional<QByteArray> left;
    if (read && read->kind != Leftover::Kind::None && ::fstat(fd, &info) == 0
        && (read->kind == Leftover::Kind::Damaged ? kalvo::detail::writeOver(fd, read->writeOver, info, {})
                                                  : kalvo::detail::settleLeftover(fd, *read, {}))) {
        QByteArray bytes(file.size() + 1, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), std::size_t(bytes.size()), 0);
        if (got >= 0)
            left = bytes.first(got);
        // A save leaves an ordinary file: the next asks nothing.
        if (search == kalvo::detail::TrailerSearch::Save) {
            const auto after = kalvo::detail::readLeftover(fd, got, {}, search);
            if (after && after->kind != Leftover::Kind::None)
                __builtin_trap();
        }
    }
    if (read)
        leftover = *read;
    ::close(fd);
    return left;
}

// Whether the leftover was told by a trailer, which a save, looking at least as far, finds too.
bool foundATrailer(const kalvo::detail::Leftover& leftover)
{
    using kalvo::detail::Leftover;
    return leftover.kind != Leftover::Kind::None
        && (leftover.kind != Leftover::Kind::Damaged || leftover.writeOver.dropTo > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using kalvo::detail::Leftover;
    using kalvo::detail::TrailerSearch;
    Input input(data, size);
    const QByteArrayView bytes(data, qsizetype(size));
    for (const QByteArray& file : {bytes.toByteArray(), sealedFile(bytes, input)}) {
        const int fd = ::memfd_create("part-written", MFD_CLOEXEC);
        if (fd < 0 || ::write(fd, file.constData(), std::size_t(file.size())) != file.size())
            __builtin_trap();
        const kalvo::FinishedContents contents(fd, file.size());
        QByteArray shown;
        contents.read(0, contents.size(), shown);
        if (shown.size() != contents.size() || contents.size() > file.size())
            __builtin_trap();
        const bool whole = contents.state() == kalvo::FinishedContents::State::Whole;
        // A whole file reads as it is, in any pieces a reader asks for.
        if (whole) {
            if (shown != file)
                __builtin_trap();
            const qint64 at = input.next(contents.size() + 1);
            const qint64 count = input.next(contents.size() + 1);
            QByteArray piece;
            contents.read(at, count, piece);
            if (piece != QByteArrayView(file).sliced(at, std::min(count, contents.size() - at)))
                __builtin_trap();
        }
        ::close(fd);
        // Finishing a cut-off save, or writing over a damaged one, leaves what a reader is shown,
        // and never makes the file longer.
        Leftover asRead;
        const auto readLeft = settled(file, TrailerSearch::Read, asRead);
        if (!whole && readLeft && *readLeft != shown)
            __builtin_trap();
        // A save looks further for a trailer than a reader: what only it finds is damaged, and
        // where the reader found a trailer, a save leaves what the reader is shown.
        Leftover asSaved;
        const auto saveLeft = settled(file, TrailerSearch::Save, asSaved);
        if (saveLeft && saveLeft->size() > file.size())
            __builtin_trap();
        if (whole && asSaved.kind != Leftover::Kind::None && asSaved.kind != Leftover::Kind::Damaged)
            __builtin_trap();
        if (!whole && foundATrailer(asRead) && saveLeft && *saveLeft != shown)
            __builtin_trap();
    }
    return 0;
}
