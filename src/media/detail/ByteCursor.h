#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>

namespace kalvo::detail {

// Reads a byte view front to back. Every read checks the bytes left first and fails
// (an empty optional, the position unchanged) instead of reading past the end, so a
// parser can never run outside its buffer, whatever sizes the data claims.
class ByteCursor final {
public:
    explicit ByteCursor(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return remaining() <= 0; }

    std::optional<std::uint8_t> readU8()
    {
        if (remaining() < 1)
            return std::nullopt;
        return static_cast<std::uint8_t>(m_bytes[m_pos++]);
    }

    // Big-endian, 8 bits per byte.
    std::optional<std::uint32_t> readU32BE()
    {
        if (remaining() < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<std::uint8_t>(m_bytes[m_pos + i]);
        m_pos += 4;
        return value;
    }

    // `count` must lie within the bytes left; a negative or larger count fails.
    std::optional<QByteArrayView> readBytes(qint64 count)
    {
        if (count < 0 || count > remaining())
            return std::nullopt;
        const QByteArrayView view = m_bytes.sliced(m_pos, count);
        m_pos += count;
        return view;
    }

    bool skip(qint64 count) { return readBytes(count).has_value(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

} // namespace kalvo::detail
