// A file as a cut-off save could leave it, its fields, pieces and bytes taken from the input and
// its header and trailer sealed with their checksums, so that the input reaches past them, with
// tags or other bytes before and after it; or the input as it stands. What a reader is shown
// of the file must be exactly what finishing it, or writing over it where nothing can finish
// it, leaves, and neither makes a file longer; a whole file reads as it is. A save that sets
// the file right, cut off at any of its steps, leaves it for the next, which ends it as an
// uncut one does.
#include <algorithm>
#include <climits>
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

// What finishing the file's cut-off save, or writing over it, leaves of it, its record looked
// for as a reader looks for it; nothing where it holds none, or a read or write failed.
std::optional<QByteArray> settledAsRead(const QByteArray& file, kalvo::detail::Leftover& leftover)
{
    using kalvo::detail::Leftover;
    const int fd = memoryFile(file);
    const auto read = kalvo::detail::readLeftover(fd, file.size(), {}, kalvo::detail::TrailerSearch::Read);
    struct stat info { };
    std::optional<QByteArray> left;
    if (read && read->kind != Leftover::Kind::None && ::fstat(fd, &info) == 0
        && (read->kind == Leftover::Kind::Damaged ? kalvo::detail::writeOver(fd, read->writeOver, info, {})
                                                  : kalvo::detail::settleLeftover(fd, *read, {})))
        left = bytesOf(fd);
    if (read)
        leftover = *read;
    ::close(fd);
    return left;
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
        left = bytesOf(fd);
        // A save leaves an ordinary file: the next asks nothing.
        const auto after
            = kalvo::detail::readLeftover(fd, left->size(), {}, kalvo::detail::TrailerSearch::Save);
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
    const auto read = kalvo::detail::readLeftover(fd, file.size(), {}, kalvo::detail::TrailerSearch::Save);
    ::close(fd);
    return read ? read->kind : kalvo::detail::Leftover::Kind::None;
}

// Whether the leftover was told by a trailer, which a save, looking at least as far, finds too.
bool foundATrailer(const kalvo::detail::Leftover& leftover)
{
    using kalvo::detail::Leftover;
    return leftover.kind != Leftover::Kind::None
        && (leftover.kind != Leftover::Kind::Damaged || leftover.writeOver.dropTo > 0);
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
        // Finishing a cut-off save, or writing over a damaged one, leaves what a reader is shown,
        // and never makes the file longer.
        Leftover asRead;
        const auto readLeft = settledAsRead(file, asRead);
        if (!whole && readLeft && *readLeft != shown)
            __builtin_trap();
        // A save looks further for a trailer than a reader: what only it finds is damaged, and
        // where the reader found a trailer, a save leaves what the reader is shown.
        int steps = 0;
        const auto saveLeft = settledBySave(file, INT_MAX, steps);
        if (saveLeft && saveLeft->size() > file.size())
            __builtin_trap();
        if (whole && saveLeft && firstFoundBySave(file) != Leftover::Kind::Damaged)
            __builtin_trap();
        if (!whole && foundATrailer(asRead) && saveLeft && *saveLeft != shown)
            __builtin_trap();
        // A write-over cut off at any step is set right by the next save.
        if (saveLeft && firstFoundBySave(file) == Leftover::Kind::Damaged)
            expectSetRightAfterAnyCut(file, *saveLeft, steps);
    }
    return 0;
}
