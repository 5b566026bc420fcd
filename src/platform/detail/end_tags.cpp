#include "platform/detail/end_tags.h"

#include <algorithm>

#include "platform/file_system.h"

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
    return begin < 0 ? end : from + begin;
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
    if (end >= APEFooterSize) {
        const QByteArrayView footer = file.at(end - APEFooterSize, APEFooterSize);
        if (footer.size() == APEFooterSize && footer.startsWith("APETAGEX")) {
            // The size counts the items and the footer; a header before them is not counted.
            const qint64 size = littleEndian(footer.sliced(12, 4));
            const bool header = littleEndian(footer.sliced(20, 4)) & 0x80000000u;
            const qint64 start = end - size - (header ? APEFooterSize : 0);
            if (size >= APEFooterSize && start >= 0)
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
    const auto read = readAt(m_fd, position, count, {});
    m_read = read ? *read : QByteArray();
    return m_read;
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
