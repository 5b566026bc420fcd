#include "platform/detail/byte_source.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/file_system.h"

namespace kalvo::detail {

Result<QByteArray> FileSource::readAt(qint64 position, qint64 count) const
{
    if (position < 0 || position >= m_size || count <= 0)
        return QByteArray();
    // A file that another program cut meanwhile gives fewer bytes, which tell its end.
    return readUpTo(m_fd, position, std::min(count, m_size - position), m_path);
}

MappedSource::MappedSource(
    const ByteSource& below, qint64 size, std::vector<RewritePiece> pieces, qint64 putAt, QByteArray put)
    : m_below(below)
    , m_size(size)
    , m_pieces(std::move(pieces))
    , m_putAt(putAt)
    , m_put(std::move(put))
{
    // A piece of no bytes puts nothing, but would hide the one it shares its place with.
    std::erase_if(m_pieces, [](const RewritePiece& piece) { return piece.length <= 0; });
    std::sort(
        m_pieces.begin(), m_pieces.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
}

Result<QByteArray> MappedSource::readAt(qint64 position, qint64 count) const
{
    QByteArray bytes;
    const qint64 end = std::min(m_size, position + std::max<qint64>(count, 0));
    const qint64 putEnd = m_putAt + m_put.size();
    for (qint64 at = std::max<qint64>(position, 0); at < end;) {
        if (at >= m_putAt && at < putEnd) {
            const qint64 length = std::min(end, putEnd) - at;
            bytes.append(QByteArrayView(m_put).sliced(at - m_putAt, length));
            at += length;
            continue;
        }
        // The piece that holds `at`, or where the next one begins; the other source's bytes stop
        // where those in place of them begin.
        auto next = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
            [](qint64 offset, const RewritePiece& piece) { return offset < piece.target; });
        qint64 source = at;
        qint64 stop = next == m_pieces.end() ? end : std::min(end, next->target);
        if (next != m_pieces.begin()) {
            const RewritePiece& piece = *std::prev(next);
            if (at < piece.target + piece.length) {
                source = piece.source + at - piece.target;
                stop = std::min(end, piece.target + piece.length);
            }
        }
        if (at < m_putAt)
            stop = std::min(stop, m_putAt);
        const auto read = m_below.readAt(source, stop - at);
        if (!read)
            return read;
        bytes.append(*read);
        if (read->size() != stop - at)
            break;
        at = stop;
    }
    return bytes;
}

} // namespace kalvo::detail
