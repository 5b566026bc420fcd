#pragma once

#include <QByteArray>
#include <QList>

namespace kalvo::test {

// Builds TIFF data in either byte order at explicit offsets, and wraps it into a JPEG
// APP1 "Exif" segment, for the malformed files that no tool writes.
class TiffBuilder final {
public:
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        // The 4-byte value field as a 32-bit number, or an offset.
        quint32 field;
    };

    explicit TiffBuilder(bool littleEndian, quint32 ifd0 = 8)
        : m_little(littleEndian)
    {
        m_tiff = littleEndian ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
        putU32(4, ifd0);
    }

    void putU16(qsizetype pos, quint16 v) { put(pos, v, 2); }
    void putU32(qsizetype pos, quint32 v) { put(pos, v, 4); }
    void putBytes(qsizetype pos, const QByteArray& bytes)
    {
        grow(pos + bytes.size());
        m_tiff.replace(pos, bytes.size(), bytes);
    }
    // An IFD at `pos`: the count, the entries, the next offset.
    void putIfd(qsizetype pos, const QList<Entry>& entries, quint32 next)
    {
        putU16(pos, static_cast<quint16>(entries.size()));
        for (qsizetype k = 0; k < entries.size(); ++k) {
            const qsizetype at = pos + 2 + 12 * k;
            putU16(at, entries[k].tag);
            putU16(at + 2, entries[k].type);
            putU32(at + 4, entries[k].count);
            putU32(at + 8, entries[k].field);
        }
        putU32(pos + 2 + 12 * entries.size(), next);
    }
    // A value field holding bytes in file order (short texts, single SHORTs).
    quint32 field(const QByteArray& bytes) const
    {
        QByteArray four = bytes.leftJustified(4, '\0', true);
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            const quint32 b = static_cast<quint8>(four[i]);
            v |= m_little ? b << (8 * i) : b << (8 * (3 - i));
        }
        return v;
    }
    quint32 shortField(quint16 v) const { return m_little ? v : quint32(v) << 16; }

    const QByteArray& tiff() const { return m_tiff; }
    QByteArray jpeg() const
    {
        QByteArray out("\xFF\xD8\xFF\xE1", 4);
        const int length = static_cast<int>(qMin<qsizetype>(m_tiff.size() + 8, 0xFFFF));
        out.append(char(length >> 8)).append(char(length & 0xFF));
        out.append("Exif\0\0", 6).append(m_tiff);
        return out.append("\xFF\xD9", 2);
    }

private:
    void grow(qsizetype size)
    {
        if (m_tiff.size() < size)
            m_tiff.append(size - m_tiff.size(), '\0');
    }
    void put(qsizetype pos, quint32 v, int width)
    {
        grow(pos + width);
        for (int i = 0; i < width; ++i) {
            const int shift = m_little ? 8 * i : 8 * (width - 1 - i);
            m_tiff[pos + i] = static_cast<char>((v >> shift) & 0xFF);
        }
    }

    bool m_little;
    QByteArray m_tiff;
};

} // namespace kalvo::test
