#include "platform/rewrite/detail/end_tags.h"

#include <algorithm>

namespace kalvo::detail {

namespace {

// A file holds a few tags at each end; more are bytes that merely look like them.
constexpr int MostTags = 8;

constexpr qint64 ID3v2HeaderSize = 10;
constexpr qint64 ID3v1Size = 128;
constexpr qint64 ExtendedID3v1Size = 227;
constexpr qint64 APEFooterSize = 32;
// "LYRICS200" after the block's size in six digits.
constexpr qint64 Lyrics3EndSize = 15;
// A Lyrics3 v1 block tells no size: "LYRICSBEGIN", at most 5100 bytes of lyrics, "LYRICSEND".
constexpr qint64 Lyrics3v1BeginSize = 11;
constexpr qint64 Lyrics3v1EndSize = 9;
constexpr qint64 Lyrics3v1MostLyrics = 5100;

quint32 littleEndian(QByteArrayView bytes)
{
    quint32 value = 0;
    for (qsizetype i = 3; i >= 0; --i)
        value = value << 8 | uchar(bytes[i]);
    return value;
}

// The length of the ID3v2 tag whose header (ID3v2.4 section 3.1), or footer (section 3.4, with
// `identifier` "3DI"), `bytes` are, or 0 where they are none.
qint64 id3v2Length(QByteArrayView bytes, const char* identifier = "ID3")
{
    if (bytes.size() < ID3v2HeaderSize || !bytes.startsWith(identifier) || uchar(bytes[3]) < 2
        || uchar(bytes[3]) > 4 || uchar(bytes[4]) == 0xFF)
        return 0;
    qint64 size = 0;
    for (qsizetype i = 6; i < 10; ++i) {
        if (uchar(bytes[i]) & 0x80)
            return 0;
        size = size << 7 | uchar(bytes[i]);
    }
    const bool footer = uchar(bytes[3]) == 4 && (uchar(bytes[5]) & 0x10);
    return ID3v2HeaderSize + size + (footer ? ID3v2HeaderSize : 0);
}

// Where an ID3v2.4 tag appended to the file, which a footer ends so that a reader finds it
// from the end (ID3v2.4 section 5), begins: at a header that repeats the footer's size and
// version; `end` where none ends there.
qint64 startOfAppendedID3v2(const FileEnds& file, qint64 end)
{
    const QByteArray footer = file.at(end - ID3v2HeaderSize, ID3v2HeaderSize).toByteArray();
    const qint64 length = id3v2Length(footer, "3DI");
    if (length == 0 || uchar(footer[3]) != 4 || length > end)
        return end;
    const QByteArrayView header = file.at(end - length, ID3v2HeaderSize);
    return header.startsWith("ID3") && header.sliced(3) == QByteArrayView(footer).sliced(3) ? end - length
                                                                                            : end;
}

// Where a Lyrics3 v1 block that ends at `end` begins, found by its first word; `end` where none
// ends there.
qint64 startOfLyrics3v1(const FileEnds& file, qint64 end)
{
    if (file.at(end - Lyrics3v1EndSize, Lyrics3v1EndSize) != "LYRICSEND")
        return end;
    const qint64 from
        = std::max<qint64>(0, end - Lyrics3v1EndSize - Lyrics3v1MostLyrics - Lyrics3v1BeginSize);
    const QByteArrayView block = file.at(from, end - Lyrics3v1EndSize - from);
    const qsizetype begin = block.lastIndexOf("LYRICSBEGIN");
    // Lyrics are text: a NUL between the words says that what was taken for the first is some
    // other bytes that merely hold it, a cut-off save's staged copy of a typed title among them.
    if (begin < 0 || block.sliced(begin).contains('\0'))
        return end;
    return from + begin;
}

// Whether an APEv2 tag whose footer is `footer` begins at `start`, as its size says: its
// header, where the footer says it has one, repeats the footer's size and item count; else its
// first item begins as every item does (a value size the tag can hold, flags, then a key of 2 to
// 255 printable ASCII characters ended by a NUL). A size that lies points at bytes that hold
// neither.
bool apeTagHolds(const FileEnds& file, qint64 start, QByteArrayView footer)
{
    const quint32 size = littleEndian(footer.sliced(12, 4));
    const quint32 items = littleEndian(footer.sliced(16, 4));
    if (littleEndian(footer.sliced(20, 4)) & 0x80000000u) {
        const QByteArrayView header = file.at(start, APEFooterSize);
        return header.size() == APEFooterSize && header.startsWith("APETAGEX")
            && littleEndian(header.sliced(12, 4)) == size && littleEndian(header.sliced(16, 4)) == items;
    }
    if (items == 0)
        return size == APEFooterSize;
    const QByteArrayView item = file.at(start, std::min<qint64>(size - APEFooterSize, 8 + 256));
    const qsizetype keyEnd = item.size() > 8 ? item.sliced(8).indexOf('\0') : -1;
    if (keyEnd < 2 || littleEndian(item.first(4)) > size - APEFooterSize - 8 - keyEnd - 1)
        return false;
    const QByteArrayView key = item.sliced(8, keyEnd);
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Where the tag that ends at `end` begins, or `end` where none does.
qint64 startOfTagBefore(const FileEnds& file, qint64 end)
{
    if (end >= ID3v1Size && file.at(end - ID3v1Size, 3) == "TAG") {
        const qint64 start = end - ID3v1Size;
        if (start >= ExtendedID3v1Size && file.at(start - ExtendedID3v1Size, 4) == "TAG+")
            return start - ExtendedID3v1Size;
        return start;
    }
    if (end >= APEFooterSize && file.at(end - APEFooterSize, APEFooterSize).startsWith("APETAGEX")) {
        // Telling whether the tag holds reads other bytes in place of these.
        const QByteArray footer = file.at(end - APEFooterSize, APEFooterSize).toByteArray();
        if (footer.size() == APEFooterSize) {
            // The size counts the items and the footer; a header before them is not counted.
            const qint64 size = littleEndian(footer.sliced(12, 4));
            const bool header = littleEndian(footer.sliced(20, 4)) & 0x80000000u;
            const qint64 start = end - size - (header ? APEFooterSize : 0);
            if (size >= APEFooterSize && start >= 0 && apeTagHolds(file, start, footer))
                return start;
        }
    }
    if (end >= Lyrics3EndSize) {
        const QByteArrayView last = file.at(end - Lyrics3EndSize, Lyrics3EndSize);
        const QByteArrayView digits = last.first(std::min<qsizetype>(6, last.size()));
        if (last.size() == Lyrics3EndSize && last.endsWith("LYRICS200")
            && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const qint64 start = end - Lyrics3EndSize - digits.toLongLong();
            if (start >= 0 && file.at(start, 11) == "LYRICSBEGIN")
                return start;
        }
    }
    if (const qint64 start = startOfAppendedID3v2(file, end); start < end)
        return start;
    return startOfLyrics3v1(file, end);
}

} // namespace

QByteArrayView FileEnds::at(qint64 position, qint64 count) const
{
    if (position < 0 || count <= 0 || position >= m_size)
        return {};
    count = std::min(count, m_size - position);
    if (position + count <= m_head.size())
        return m_head.sliced(position, count);
    const qint64 tailStart = m_size - m_tail.size();
    if (position >= tailStart)
        return m_tail.sliced(position - tailStart, count);
    if (m_source == nullptr)
        return {};
    const auto read = m_source->readAt(position, count);
    m_read = read ? *read : QByteArray();
    return m_read;
}

qint64 id3v2TagLength(QByteArrayView bytes)
{
    return id3v2Length(bytes);
}

qint64 endOfLeadingTags(const FileEnds& file)
{
    qint64 end = 0;
    for (int i = 0; i < MostTags; ++i) {
        const qint64 length = id3v2Length(file.at(end, ID3v2HeaderSize));
        if (length == 0 || length > file.size() - end)
            break;
        end += length;
    }
    return end;
}

qint64 startOfTrailingTags(const FileEnds& file)
{
    qint64 start = file.size();
    for (int i = 0; i < MostTags; ++i) {
        const qint64 before = startOfTagBefore(file, start);
        if (before == start)
            break;
        start = before;
    }
    return start;
}

} // namespace kalvo::detail
