#include "media/detail/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace kalvo {

std::size_t MemorySource::readAt(std::uint64_t pos, char* out, std::size_t count)
{
    if (pos >= size())
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size() - pos));
    std::memcpy(out, m_bytes.data() + pos, n);
    return n;
}

bool ByteReader::readExact(std::uint64_t pos, std::uint8_t* out, std::size_t count) const
{
    if (m_source.available(pos, count) < count)
        return false;
    return m_source.readAt(pos, reinterpret_cast<char*>(out), count) == count;
}

std::optional<std::uint8_t> ByteReader::u8(std::uint64_t pos) const
{
    std::uint8_t b = 0;
    if (!readExact(pos, &b, 1))
        return std::nullopt;
    return b;
}

std::optional<std::uint16_t> ByteReader::u16(std::uint64_t pos) const
{
    std::uint8_t b[2] {};
    if (!readExact(pos, b, 2))
        return std::nullopt;
    if (m_order == ByteOrder::LittleEndian)
        return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::optional<std::uint32_t> ByteReader::u32(std::uint64_t pos) const
{
    std::uint8_t b[4] {};
    if (!readExact(pos, b, 4))
        return std::nullopt;
    if (m_order == ByteOrder::LittleEndian)
        std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

QByteArray ByteReader::bytesUpTo(std::uint64_t pos, std::uint64_t count) const
{
    const std::uint64_t n = m_source.available(pos, count);
    if (n == 0)
        return {};
    QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
    out.resize(static_cast<qsizetype>(m_source.readAt(pos, out.data(), static_cast<std::size_t>(n))));
    return out;
}

} // namespace kalvo
