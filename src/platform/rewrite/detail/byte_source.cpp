#include "platform/rewrite/detail/byte_source.h"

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
    const ByteSource& below, qint64 size, std::vector<RewritePiece> pieces, std::vector<BytesPut> puts)
    : m_below(below)
    , m_size(size)
    , m_pieces(std::move(pieces))
    , m_puts(std::move(puts))
{
    // A piece of no bytes puts nothing, but would hide the one it shares its place with.
    std::erase_if(m_pieces, [](const RewritePiece& piece) { return piece.length <= 0; });
    std::erase_if(m_puts, [](const BytesPut& put) { return put.bytes.isEmpty(); });
    std::sort(
        m_pieces.begin(), m_pieces.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    std::sort(m_puts.begin(), m_puts.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

Result<QByteArray> MappedSource::readAt(qint64 position, qint64 count) const
{
    QByteArray bytes;
    const qint64 end = std::min(m_size, position + std::max<qint64>(count, 0));
    for (qint64 at = std::max<qint64>(position, 0); at < end;) {
        // The run of bytes put that holds `at`, or where the next one begins.
        auto nextPut = std::upper_bound(m_puts.begin(), m_puts.end(), at,
            [](qint64 offset, const BytesPut& put) { return offset < put.at; });
        if (nextPut != m_puts.begin()) {
            const BytesPut& put = *std::prev(nextPut);
            if (at < put.at + put.bytes.size()) {
                const qint64 length = std::min(end, put.at + put.bytes.size()) - at;
                bytes.append(QByteArrayView(put.bytes).sliced(at - put.at, length));
                at += length;
                continue;
            }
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
        if (nextPut != m_puts.end())
            stop = std::min(stop, nextPut->at);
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
