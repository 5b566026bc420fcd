#include "media/detail/exif_walk.h"

#include <algorithm>
#include <vector>

#include <QStringList>

#include "platform/text_codec.h"

namespace kalvo {

namespace {

constexpr std::int32_t ExifIfdPointerTag = 34665;

// TIFF 6.0 section 2, field types 1 to 10.
enum FieldType : std::int32_t {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SByte = 6,
    Undefined = 7,
    SShort = 8,
    SLong = 9,
    SRational = 10,
};

int unitSize(std::int32_t type)
{
    switch (type) {
    case Byte:
    case Ascii:
    case SByte:
    case Undefined:
        return 1;
    case Short:
    case SShort:
        return 2;
    case Long:
    case SLong:
        return 4;
    case Rational:
    case SRational:
        return 8;
    default:
        return 0;
    }
}

std::int64_t shortValue(std::uint16_t raw, std::int32_t type)
{
    return type == SShort ? std::int64_t(std::int16_t(raw)) : std::int64_t(raw);
}

std::int64_t longValue(std::uint32_t raw, std::int32_t type)
{
    return type == SLong || type == SRational ? std::int64_t(std::int32_t(raw)) : std::int64_t(raw);
}

// One walk's reading state: the reader and what is left of the value budget.
struct Reading {
    const ByteReader& reader;
    std::uint64_t tiffStart;
    std::uint64_t budget = MaxExifValueBytes;

    // Up to `count` bytes at `pos` within the budget; `complete` tells whether all came.
    QByteArray take(std::uint64_t pos, std::uint64_t count, bool& complete)
    {
        const QByteArray bytes = reader.bytesUpTo(pos, std::min(count, budget));
        budget -= static_cast<std::uint64_t>(bytes.size());
        complete = static_cast<std::uint64_t>(bytes.size()) == count;
        return bytes;
    }

    // What take() would spend and tell, without the bytes.
    bool skip(std::uint64_t pos, std::uint64_t count)
    {
        const std::uint64_t got = reader.available(pos, std::min(count, budget));
        budget -= got;
        return got == count;
    }
};

// A value that fits into the entry's 4-byte field at `field`.
bool readInlineValue(Reading& r, std::uint64_t field, EXIFTagEntry& entry)
{
    const std::int32_t type = entry.dataType;
    if (type == Byte || type == SByte) {
        const auto raw = r.reader.u32(field);
        if (raw)
            entry.value = QStringLiteral("%1").arg(*raw, 8, 16, QLatin1Char('0')).toUpper();
        return raw.has_value();
    }
    if (type == Ascii || type == Undefined) {
        const QByteArray bytes = r.reader.bytesUpTo(field, 4);
        if (bytes.size() == 4)
            entry.value = decodeWindows1252(bytes);
        return bytes.size() == 4;
    }
    if (type == Short || type == SShort) {
        const auto first = r.reader.u16(field);
        const auto second = r.reader.u16(field + 2);
        if (!first || !second)
            return false;
        if (entry.count <= 1)
            entry.value = shortValue(*first, type);
        else
            entry.value
                = QStringLiteral("%1 %2").arg(shortValue(*first, type)).arg(shortValue(*second, type));
        return true;
    }
    const auto raw = r.reader.u32(field); // Long, SLong
    if (raw)
        entry.value = longValue(*raw, type);
    return raw.has_value();
}

// Numbers of `unit` bytes each from a value area, blank-separated.
QString numberList(const QByteArray& bytes, int unit, std::int32_t type, ByteOrder order)
{
    MemorySource source(bytes);
    const ByteReader area(source, order);
    QStringList numbers;
    for (qsizetype at = 0; at + unit <= bytes.size(); at += unit) {
        const std::int64_t n = unit == 2 ? shortValue(*area.u16(at), type) : longValue(*area.u32(at), type);
        numbers.append(QString::number(n));
    }
    return numbers.join(u' ');
}

// A value stored at the entry's value offset. Returns false when the area runs past the
// end of the file or the budget, keeping what was gathered.
bool readOffsetValue(Reading& r, EXIFTagEntry& entry)
{
    const std::uint64_t pos = r.tiffStart + entry.valueOffset;
    const std::int32_t type = entry.dataType;
    bool complete = false;
    if (type == Rational || type == SRational) {
        const QByteArray pair = r.take(pos, 8, complete);
        if (complete) {
            MemorySource source(pair);
            const ByteReader area(source, r.reader.byteOrder());
            entry.value = QStringLiteral("%1/%2")
                              .arg(longValue(*area.u32(0), type))
                              .arg(longValue(*area.u32(4), type));
        }
        return complete;
    }
    if (type == Ascii || type == Undefined) {
        // The last byte, an ASCII text's terminating NUL, is not part of the value.
        entry.value = decodeWindows1252(r.take(pos, std::uint64_t(entry.count) - 1, complete));
        return complete;
    }
    const int unit = unitSize(type);
    const QByteArray bytes = r.take(pos, std::uint64_t(entry.count) * unit, complete);
    if (unit == 1) {
        QString digits;
        for (const char byte : bytes)
            digits += QString::number(static_cast<std::uint8_t>(byte));
        entry.value = digits;
    } else {
        entry.value = numberList(bytes, unit, type, r.reader.byteOrder());
    }
    return complete;
}

// Reads the 12-byte entry at `pos` into `entry`; false when a read failed.
bool readEntry(Reading& r, std::uint64_t pos, EXIFTagEntry& entry)
{
    const auto tag = r.reader.u16(pos);
    if (!tag)
        return false;
    entry.tagNumber = *tag;
    const auto type = r.reader.u16(pos + 2);
    if (!type)
        return false;
    entry.dataType = *type;
    const auto count = r.reader.u32(pos + 4);
    if (!count)
        return false;
    entry.count = *count;
    const int unit = unitSize(entry.dataType);
    if (unit == 0)
        return true;
    const bool fits = unit < 8 && std::uint64_t(entry.count) * unit <= 4;
    if (fits)
        return readInlineValue(r, pos + 8, entry);
    const auto offset = r.reader.u32(pos + 8);
    if (!offset)
        return false;
    entry.valueOffset = *offset;
    return readOffsetValue(r, entry);
}

// Checks the 12-byte entry at `pos` as readEntry reads it, without decoding its value;
// false where readEntry fails.
bool skimEntry(Reading& r, std::uint64_t pos)
{
    const auto type = r.reader.u16(pos + 2);
    const auto count = r.reader.u32(pos + 4);
    if (!type || !count)
        return false;
    const int unit = unitSize(*type);
    if (unit == 0)
        return true;
    if (unit < 8 && std::uint64_t(*count) * unit <= 4)
        return r.reader.available(pos + 8, 4) == 4;
    const auto offset = r.reader.u32(pos + 8);
    if (!offset)
        return false;
    const std::uint64_t at = r.tiffStart + *offset;
    if (*type == Rational || *type == SRational)
        return r.skip(at, 8);
    if (*type == Ascii || *type == Undefined)
        return r.skip(at, std::uint64_t(*count) - 1);
    return r.skip(at, std::uint64_t(*count) * unit);
}

// The Exif IFD pointer's value as an offset; nullopt when it is no number of 32 bits.
std::optional<std::uint32_t> pointerOffset(const ExifValue& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return 0;
    std::int64_t number = 0;
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        number = *whole;
    } else {
        bool ok = false;
        number = std::get<QString>(value).trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (number < 0 || number > std::int64_t(UINT32_MAX))
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

bool notePointer(const EXIFTagEntry& entry, ExifWalk& walk)
{
    if (entry.tagNumber != ExifIfdPointerTag)
        return true;
    const auto offset = pointerOffset(entry.value);
    if (offset)
        walk.exifIfdOffset = *offset;
    return offset.has_value();
}

// Reads the entries of the IFD at `pos`; false when the walk must end.
bool readIfdEntries(Reading& r, std::uint64_t pos, std::uint16_t n, ExifWalk& walk)
{
    auto& tags = *walk.tags;
    const std::size_t first = tags.size();
    tags.resize(first + n);
    for (std::size_t k = 0; k < n; ++k) {
        EXIFTagEntry& entry = tags[first + k];
        if (!readEntry(r, pos + 2 + 12 * k, entry) || !notePointer(entry, walk))
            return false;
    }
    return true;
}

// As readIfdEntries, keeping only the entries of walk.onlyTag.
bool readIfdEntriesOfTag(Reading& r, std::uint64_t pos, std::uint16_t n, ExifWalk& walk)
{
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t at = pos + 2 + 12 * k;
        const auto tag = r.reader.u16(at);
        if (!tag)
            return false;
        if (*tag != walk.onlyTag && *tag != ExifIfdPointerTag) {
            if (!skimEntry(r, at))
                return false;
            continue;
        }
        EXIFTagEntry entry;
        const bool read = readEntry(r, at, entry);
        if (*tag == walk.onlyTag)
            walk.tags->push_back(entry);
        if (!read || !notePointer(entry, walk))
            return false;
    }
    return true;
}

} // namespace

QString exifValueText(const ExifValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return QString::number(*number);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return {};
}

void readIFDs(const ByteReader& reader, std::uint64_t tiffStart, std::uint64_t firstIfd, ExifWalk walk)
{
    Reading r {reader, tiffStart};
    std::size_t entries = walk.tags ? walk.tags->size() : 0;
    // A real file has two or three IFDs: a list searched from the start costs less than a
    // hash set, and even a chain of MaxExifIfds costs no more than half a million compares.
    std::vector<std::uint64_t> visited;
    visited.reserve(4);
    bool exifVisited = false;
    std::uint64_t pos = firstIfd;
    while (visited.size() < MaxExifIfds && std::find(visited.begin(), visited.end(), pos) == visited.end()) {
        visited.push_back(pos);
        const auto n = reader.u16(pos);
        if (!n || (*n == 0 && !walk.tags))
            return;
        if (*n > 0) {
            if (!walk.tags)
                walk.tags.emplace();
            if (entries + *n > MaxExifEntries)
                return;
            entries += *n;
            if (!(walk.onlyTag ? readIfdEntriesOfTag(r, pos, *n, walk) : readIfdEntries(r, pos, *n, walk)))
                return;
        }
        std::uint32_t next = 0;
        if (!exifVisited) {
            const auto link = reader.u32(pos + 2 + 12 * std::uint64_t(*n));
            if (!link)
                return;
            next = *link;
        }
        if (next == 0 && !exifVisited) {
            next = walk.exifIfdOffset;
            exifVisited = true;
        }
        if (next == 0)
            return;
        pos = tiffStart + next;
    }
}

} // namespace kalvo
