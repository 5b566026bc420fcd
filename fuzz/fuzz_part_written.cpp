// A file as a cut-off save could leave it, its fields, pieces and bytes taken from the input and
// its header and trailer sealed with their checksums, so that the input reaches past them, with
// tags or other bytes before and after it; or the input as it stands. What a reader is shown
// of the file must be exactly what setting right its records one after another, as a reader
// finds them, leaves; what a save over it all the same leaves must be exactly what the save
// foresaw of it before it changed a byte; a plain save that refuses changes nothing; and no
// save makes a file longer; a whole file reads as it is. A save that sets the file right, cut
// off at any of its steps, leaves it for the next, which ends it as an uncut one does.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rewrite/detail/rewrite_chain.h"
#include "platform/rewrite/detail/rewrite_steps.h"
#include "platform/rewrite/file_rewrite.h"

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

// The last min(EndProofSize, size) bytes of the contents that begin with `first` and go on with
// `bytes` past it, up to `size`.
QByteArray lastBytes(const QByteArray& first, const QByteArray& bytes, qint64 size)
{
    using kalvo::detail::EndProofSize;
    QByteArray contents = bytes.left(size).leftJustified(size, '\0');
    contents.replace(0, std::min<qint64>(first.size(), size), first.left(size));
    return contents.right(std::min(EndProofSize, size));
}

QByteArray sealedFile(QByteArrayView bytes, Input& input)
{
    using namespace kalvo::detail;
    RewritePlan plan;
    plan.id = newRewriteId();
    plan.stage = input.next(2) == 0 ? RewritePlan::Stage::Prepared : RewritePlan::Stage::Copied;
    plan.oldSize = input.next(2048);
    plan.newSize = input.next(2048);
    // Mostly as an ordinary save lays it out, with the table and a copy of the trailer right after
    // the song; now and then as a save over a damaged file, its table after the staged bytes.
    plan.keepsCopy = input.next(3) != 0;
    plan.stagingStart = std::max({plan.oldSize, plan.newSize, HeaderSize}) + input.next(16);
    if (plan.keepsCopy)
        plan.stagingStart = (plan.stagingStart + 7) / 8 * 8;
    QByteArray file = bytes.first(std::min<qsizetype>(bytes.size(), plan.stagingStart)).toByteArray();
    file = file.leftJustified(plan.stagingStart, 'z', true);
    const QByteArray old = file;
    PieceTable pieces;
    const qint64 stagedCount = input.next(6);
    // Pieces to be copied within the old contents first, as a save over a damaged file lists them.
    const qint64 placedCount = input.next(3);
    plan.tableStart = plan.stagingStart;
    plan.pieceCount = stagedCount;
    plan.placedCount = placedCount;
    if (plan.keepsCopy)
        file.append(QByteArray(plan.tableSize() + TrailerSize, '\0'));
    const qint64 stagedFrom = file.size();
    for (qint64 count = stagedCount; count > 0; --count) {
        const qint64 target = input.next(plan.newSize + 1);
        const qint64 length = input.next(plan.newSize - target + 1);
        pieces.staged.push_back({target, stagedFrom + input.next(file.size() - stagedFrom + 1), length});
        file.append(QByteArray(length, char('a' + count)));
    }
    const qint64 stagedEnd = file.size();
    for (auto& piece : pieces.staged)
        piece.source = std::max(stagedFrom, std::min(piece.source, stagedEnd - piece.length));
    for (qint64 count = placedCount; count > 0; --count) {
        const qint64 target = input.next(plan.newSize + 1);
        const qint64 length = input.next(std::min(plan.newSize - target, plan.oldSize) + 1);
        pieces.placed.push_back({target, input.next(plan.oldSize - length + 1), length});
    }
    const QByteArray table = encodeTable(pieces);
    plan.tableSum = tableSumOf(table);
    if (!plan.keepsCopy) {
        plan.tableStart = file.size();
        file.append(table);
    }
    plan.trailerStart = trailerStartAfter(file.size());
    plan.firstBytes = QByteArray(std::min(HeaderSize, plan.newSize), char('F' + input.next(3)));
    plan.oldFirstBytes = QByteArray(std::min(HeaderSize, plan.oldSize), char('O' + input.next(3)));
    // The new contents' last bytes as the pieces leave them, the placed ones first.
    QByteArray placedFirst = old;
    for (const auto* list : {&pieces.placed, &pieces.staged}) {
        for (const auto& piece : *list)
            placedFirst.replace(piece.target, piece.length, file.mid(piece.source, piece.length));
    }
    // Mostly the song's last bytes, so that the record proves its place; now and then not.
    const bool proves = input.next(8) != 0;
    plan.oldEndSum = endSumOf(proves ? lastBytes(plan.oldFirstBytes, old, plan.oldSize) : "x");
    plan.newEndSum = endSumOf(proves ? lastBytes(plan.firstBytes, placedFirst, plan.newSize) : "y");
    const QByteArray trailer = encodeTrailer(plan);
    if (plan.keepsCopy)
        file.replace(plan.tableStart, plan.tableSize() + TrailerSize, table + trailer);
    file = file.leftJustified(plan.trailerStart, '\0') + trailer;
    if (input.next(2) == 0) {
        const HeaderFields header {plan.id, HeaderFields::Stage(1 + input.next(2)), plan.fileSize(),
            plan.oldSize, plan.oldEndSum.left(HeaderEndSumSize), input.next(plan.placedCount + 1),
            plan.keepsCopy ? plan.copyStart() : -1};
        file.replace(0, HeaderSize, encodeHeader(header));
    }
    // Tags that another tag tool put before or after it, and bytes that no tool puts there.
    if (input.next(3) == 0)
        file.prepend(QByteArray("ID3\x03\0\0\0\0\0\x10", 10) + QByteArray(16, 't'));
    switch (input.next(7)) {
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
    case 4:
        // The file's end cut, as a copy that ran out of room cuts it.
        file.chop(std::min<qsizetype>(file.size() - 1, TrailerSize + input.next(2048)));
        break;
    default:
        break;
    }
    return file;
}

int memoryFile(const QByteArray& bytes)
{
    const int fd = ::memfd_create("settled", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
        __builtin_trap();
    return fd;
}

QByteArray bytesOf(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        __builtin_trap();
    QByteArray bytes(info.st_size, '\0');
    if (::pread(fd, bytes.data(), std::size_t(bytes.size()), 0) != bytes.size())
        __builtin_trap();
    return bytes;
}

// What setting right the file's records one after another leaves of it, each record looked for
// as a reader looks for it; nothing where it holds none, or a read or write failed.
std::optional<QByteArray> settledAsRead(const QByteArray& file)
{
    using kalvo::detail::Leftover;
    const int fd = memoryFile(file);
    std::optional<QByteArray> left;
    for (qint64 most = file.size() / kalvo::detail::HeaderSize + 1; most > 0; --most) {
        struct stat info { };
        if (::fstat(fd, &info) != 0)
            break;
        const auto read = kalvo::detail::readLeftover(
            kalvo::detail::FileSource(fd, info.st_size, {}), {}, kalvo::detail::TrailerSearch::Read);
        if (!read || read->kind == Leftover::Kind::None)
            break;
        if (!(read->kind == Leftover::Kind::Damaged ? kalvo::detail::writeOver(fd, read->writeOver, info, {})
                                                    : kalvo::detail::settleLeftover(fd, *read, {}))) {
            left.reset();
            break;
        }
        left = bytesOf(fd);
    }
    ::close(fd);
    return left;
}

// What a save that looks through every record of the file foresees that setting them right
// leaves of it, and whether it meets one that nothing can finish; nothing where it holds none.
struct Foreseen final {
    QByteArray bytes;
    bool damaged = false;
};

std::optional<Foreseen> foreseenBySave(const QByteArray& file)
{
    using namespace kalvo::detail;
    const int fd = memoryFile(file);
    const FileSource source(fd, file.size(), {});
    std::optional<Foreseen> foreseen;
    const auto newest = readLeftover(source, {}, TrailerSearch::Save);
    if (newest && newest->kind != Leftover::Kind::None) {
        const auto chain = RecordChain::read(source, *newest, {}, TrailerSearch::Save);
        const auto bytes = chain ? chain->settled().readAt(0, chain->settled().size()) : QByteArray();
        if (chain && bytes)
            foreseen = Foreseen {*bytes, chain->damaged()};
    }
    ::close(fd);
    return foreseen;
}

// Whether a plain save refuses the file, and leaves every byte of it as it was where it does.
bool refusedAsItWas(const QByteArray& file)
{
    const int fd = memoryFile(file);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        __builtin_trap();
    const auto settled = kalvo::detail::settleFile(fd, info, kalvo::UnfinishableFile::Refuse, {});
    const bool refused = !settled && settled.error().code == kalvo::ErrorCode::Unfinishable;
    if (refused && bytesOf(fd) != file)
        __builtin_trap();
    ::close(fd);
    return refused;
}

// What a save sets right of the file before it writes, writing over what nothing can finish,
// every call that changes the file from the `stopAt`-th on failing, as a kill there leaves it;
// `steps` counts the calls it asked for. Nothing where it held nothing to set right, or a call
// failed.
std::optional<QByteArray> settledBySave(const QByteArray& file, int stopAt, int& steps)
{
    const int fd = memoryFile(file);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        __builtin_trap();
    kalvo::RewriteHooks hooks;
    steps = 0;
    hooks.beforeChange = [&steps, stopAt] { return ++steps < stopAt; };
    const auto settled = kalvo::detail::settleFile(fd, info, kalvo::UnfinishableFile::WriteOver, {}, hooks);
    std::optional<QByteArray> left;
    if (settled && settled->before) {
        // A record left for the rewrite after the save goes with that rewrite's end.
        if (settled->pending && ::ftruncate(fd, settled->pending->newSize) != 0)
            __builtin_trap();
        left = bytesOf(fd);
        // A save leaves an ordinary file: the next asks nothing.
        const auto after = kalvo::detail::readLeftover(
            kalvo::detail::FileSource(fd, left->size(), {}), {}, kalvo::detail::TrailerSearch::Save);
        if (after && after->kind != kalvo::detail::Leftover::Kind::None)
            __builtin_trap();
    } else if (!settled && stopAt < INT_MAX) {
        // Cut off: what it left.
        left = bytesOf(fd);
    }
    ::close(fd);
    return left;
}

// What a save finds first in the file.
kalvo::detail::Leftover::Kind firstFoundBySave(const QByteArray& file)
{
    const int fd = memoryFile(file);
    const auto read = kalvo::detail::readLeftover(
        kalvo::detail::FileSource(fd, file.size(), {}), {}, kalvo::detail::TrailerSearch::Save);
    ::close(fd);
    return read ? read->kind : kalvo::detail::Leftover::Kind::None;
}

// A save cut off at any of its steps while it sets the file right leaves it for the next, which
// ends it as one that nothing cut off does.
void expectSetRightAfterAnyCut(const QByteArray& file, const QByteArray& uncut, int steps)
{
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        int taken = 0;
        const auto cut = settledBySave(file, stopAt, taken);
        if (!cut)
            continue;
        const auto next = settledBySave(*cut, INT_MAX, taken);
        if ((next ? *next : *cut) != uncut)
            __builtin_trap();
    }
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
        // Setting right every record, as a reader finds them, leaves what a reader is shown.
        const auto readLeft = settledAsRead(file);
        if (!whole && readLeft && *readLeft != shown)
            __builtin_trap();
        // A save over it all the same leaves what it foresaw before it changed a byte, and never
        // makes the file longer. A save looks further for a trailer than a reader: what only it
        // finds is damaged.
        int steps = 0;
        const auto saveLeft = settledBySave(file, INT_MAX, steps);
        const auto foreseen = foreseenBySave(file);
        if (saveLeft && (saveLeft->size() > file.size() || !foreseen || foreseen->bytes != *saveLeft))
            __builtin_trap();
        if (whole && saveLeft && firstFoundBySave(file) != Leftover::Kind::Damaged)
            __builtin_trap();
        // A plain save refuses only a file that holds a record nothing can finish, and changes
        // nothing of it then.
        const bool refused = refusedAsItWas(file);
        if (refused != (foreseen && foreseen->damaged))
            __builtin_trap();
        // A write-over cut off at any step is set right by the next save.
        if (saveLeft && firstFoundBySave(file) == Leftover::Kind::Damaged)
            expectSetRightAfterAnyCut(file, *saveLeft, steps);
    }
    return 0;
}
