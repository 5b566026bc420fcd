#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>

namespace kalvo {

// Bytes that can be read by position: a file read in pages, or a buffer.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // How many of `count` bytes from `pos` the source holds; a source that learns its size
    // lazily answers without asking for it while the bytes lie within what it has read.
    virtual std::uint64_t available(std::uint64_t pos, std::uint64_t count)
    {
        return pos >= size() ? 0 : std::min(count, size() - pos);
    }
    // Copies up to `count` bytes from `pos` into `out`; returns how many it copied (fewer
    // only at the end of the source).
    virtual std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) = 0;
    // The source's bytes from position 0 that it holds in memory, unchanged for as long as
    // it lives: a reader reads numbers within them without a call through the source,
    // which would cost more than the read itself.
    virtual QByteArrayView heldBytes() const { return {}; }
};

// A buffer in memory as a source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    std::uint64_t size() const override { return static_cast<std::uint64_t>(m_bytes.size()); }
    std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) override;
    QByteArrayView heldBytes() const override { return m_bytes; }

private:
    QByteArrayView m_bytes;
};

enum class ByteOrder { LittleEndian, BigEndian };

// Reads numbers and byte runs at absolute positions of a source. Positions are 64-bit, so
// a 32-bit offset plus a 32-bit count times a unit size never wraps; every read that
// would reach past the end fails with nullopt instead.
class ByteReader final {
public:
    explicit ByteReader(ByteSource& source, ByteOrder order = ByteOrder::BigEndian)
        : m_source(source)
        , m_order(order)
        , m_held(source.heldBytes())
    { }

    void setByteOrder(ByteOrder order) { m_order = order; }
    ByteOrder byteOrder() const { return m_order; }
    std::uint64_t size() const { return m_source.size(); }
    std::uint64_t available(std::uint64_t pos, std::uint64_t count) const
    {
        return m_source.available(pos, count);
    }

    std::optional<std::uint8_t> u8(std::uint64_t pos) const
    {
        std::uint8_t b = 0;
        if (!readExact(pos, &b, 1))
            return std::nullopt;
        return b;
    }
    std::optional<std::uint16_t> u16(std::uint64_t pos) const
    {
        std::uint8_t b[2] {};
        if (!readExact(pos, b, 2))
            return std::nullopt;
        if (m_order == ByteOrder::LittleEndian)
            return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
        return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }
    std::optional<std::uint32_t> u32(std::uint64_t pos) const
    {
        std::uint8_t b[4] {};
        if (!readExact(pos, b, 4))
            return std::nullopt;
        if (m_order == ByteOrder::LittleEndian)
            return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }
    // At most `count` bytes from `pos`: fewer when the source ends first, none when `pos`
    // lies outside.
    QByteArray bytesUpTo(std::uint64_t pos, std::uint64_t count) const;
    // Whether the bytes at `pos` are `expected`, all of them within the source.
    bool bytesAre(std::uint64_t pos, QByteArrayView expected) const
    {
        const auto held = static_cast<std::uint64_t>(m_held.size());
        const auto count = static_cast<std::uint64_t>(expected.size());
        if (pos <= held && count <= held - pos)
            return m_held.sliced(static_cast<qsizetype>(pos), expected.size()) == expected;
        return bytesUpTo(pos, count) == expected;
    }

private:
    // Reads exactly `count` bytes (at most 4) or fails.
    bool readExact(std::uint64_t pos, std::uint8_t* out, std::size_t count) const
    {
        const auto held = static_cast<std::uint64_t>(m_held.size());
        if (pos <= held && count <= held - pos) {
            std::memcpy(out, m_held.data() + pos, count);
            return true;
        }
        return readExactFromSource(pos, out, count);
    }
    bool readExactFromSource(std::uint64_t pos, std::uint8_t* out, std::size_t count) const;

    ByteSource& m_source;
    ByteOrder m_order;
    QByteArrayView m_held;
};

} // namespace kalvo
