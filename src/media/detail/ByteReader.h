#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
};

// A buffer in memory as a source.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    std::uint64_t size() const override { return static_cast<std::uint64_t>(m_bytes.size()); }
    std::size_t readAt(std::uint64_t pos, char* out, std::size_t count) override;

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
    { }

    void setByteOrder(ByteOrder order) { m_order = order; }
    ByteOrder byteOrder() const { return m_order; }
    std::uint64_t size() const { return m_source.size(); }
    std::uint64_t available(std::uint64_t pos, std::uint64_t count) const
    {
        return m_source.available(pos, count);
    }

    std::optional<std::uint8_t> u8(std::uint64_t pos) const;
    std::optional<std::uint16_t> u16(std::uint64_t pos) const;
    std::optional<std::uint32_t> u32(std::uint64_t pos) const;
    // At most `count` bytes from `pos`: fewer when the source ends first, none when `pos`
    // lies outside.
    QByteArray bytesUpTo(std::uint64_t pos, std::uint64_t count) const;

private:
    // Reads exactly `count` bytes (at most 4) or fails.
    bool readExact(std::uint64_t pos, std::uint8_t* out, std::size_t count) const;

    ByteSource& m_source;
    ByteOrder m_order;
};

} // namespace kalvo
