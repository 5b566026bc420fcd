/*
 * Serves byte ranges of a file from two buffers: one grows from offset 0 and keeps what it has
 * read, the other is overwritten by each range that begins beyond it.
 */
#include "media/detail/FileRegions.h"

#include <algorithm>

namespace kalvo {

void FileRegions::append(qint64 position, qint64 count, QByteArray& bytes) const
{
    m_contents.read(position, count, bytes);
}

void FileRegions::readStartUpTo(qint64 end)
{
    end = std::min(end, length());
    if (end > m_start.size())
        append(m_start.size(), end - m_start.size(), m_start);
}

QByteArrayView FileRegions::heldAt(qint64 position, qint64 count) const
{
    if (position < 0 || count <= 0 || position >= m_start.size())
        return {};
    return QByteArrayView(m_start).sliced(position, std::min<qint64>(count, m_start.size() - position));
}

QByteArrayView FileRegions::bytesAt(qint64 position, qint64 count)
{
    if (position < 0 || count <= 0 || position >= length())
        return {};
    const qint64 end = position + std::min(count, length() - position);
    // A position equal to the held size leaves no gap, so it still extends the start: with 100
    // bytes held, position 100 does, 101 does not.
    if (position <= m_start.size()) {
        readStartUpTo(end);
        // A short read can leave m_start smaller than end, so the view is cut to what arrived.
        return QByteArrayView(m_start).sliced(position, std::min<qint64>(end, m_start.size()) - position);
    }
    m_elsewhere.clear();
    append(position, end - position, m_elsewhere);
    return m_elsewhere;
}

} // namespace kalvo
