/*
 * Copies byte ranges out of a source: runs are cut at the source's end, numbers are refused unless
 * whole.
 */
#include "media/detail/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace kalvo {

std::size_t MemorySource::readAt(std::uint64_t pos, char* out, std::size_t count)
{
    if (pos >= size())
        return 0;
    // Cannot wrap, as pos is below size() here; 4 bytes asked at 8 of 10 give 2.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size() - pos));
    std::memcpy(out, m_bytes.data() + pos, n);
    return n;
}

bool ByteReader::readExactFromSource(std::uint64_t pos, std::uint8_t* out, std::size_t count) const
{
    if (m_source.available(pos, count) < count)
        return false;
    return m_source.readAt(pos, reinterpret_cast<char*>(out), count) == count;
}

QByteArray ByteReader::bytesUpTo(std::uint64_t pos, std::uint64_t count) const
{
    const std::uint64_t n = m_source.available(pos, count);
    if (n == 0)
        return {};
    QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
    // A read may deliver less than available() announced; shrinking drops the uninitialised tail.
    out.resize(static_cast<qsizetype>(m_source.readAt(pos, out.data(), static_cast<std::size_t>(n))));
    return out;
}

} // namespace kalvo
