/*
 * Times pass through here in both directions as one packed decimal number. Seconds since 1970
 * become a stamp through the system's local time, a stamp becomes 19 characters in a caller's
 * buffer, and such a text is checked and packed again. Reading a file's facts chains the
 * platform's stamp reader to the first of these conversions, and a failure ends in the default
 * facts instead of an error.
 */
#include "filelist/file_facts.h"

#include <algorithm>
#include <ctime>

#include <QDate>
#include <QTime>

#include "filelist/detail/stamp_text.h"
#include "platform/file_metadata.h"

namespace kalvo {

namespace {

// Each step shifts the number two decimal places, so 2024-03-05 07:08:09 gives 20240305070809. The
// cast of the year makes the whole chain 64-bit; the result would overflow a 32-bit int.
LocalStamp packStamp(int year, int month, int day, int hour, int minute, int second)
{
    return ((((LocalStamp(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

// Writes the value's lowest `width` decimal digits ending just before `end`.
void putDigits(char16_t* end, std::int64_t value, int width)
{
    for (int i = 0; i < width; ++i, value /= 10)
        *--end = char16_t(u'0' + value % 10);
}

} // namespace

LocalStamp localStampFromEpoch(std::int64_t seconds)
{
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm parts {};
    // Years outside 0 to 9999 would not fit the four digits the text has for them.
    if (!::localtime_r(&moment, &parts) || parts.tm_year + 1900 < 0 || parts.tm_year + 1900 > 9999)
        return UnreadableStamp;
    return packStamp(
        parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

QStringView writeLocalStamp(LocalStamp stamp, char16_t (&text)[StampTextSize])
{
    stamp = shownStamp(stamp);
    static constexpr char16_t Separators[] = u"0000-00-00 00:00:00";
    std::copy(Separators, Separators + StampTextSize, text);
    // The divisions leave the higher fields in place, and putDigits drops them by writing just the
    // lowest digits: 20240305070809 / 1000000 is 20240305, of which two digits give "05".
    putDigits(text + 4, stamp / 10000000000, 4);
    putDigits(text + 7, stamp / 100000000, 2);
    putDigits(text + 10, stamp / 1000000, 2);
    putDigits(text + 13, stamp / 10000, 2);
    putDigits(text + 16, stamp / 100, 2);
    putDigits(text + 19, stamp, 2);
    return QStringView(text, StampTextSize);
}

QString formatLocalStamp(LocalStamp stamp)
{
    char16_t text[StampTextSize];
    return writeLocalStamp(stamp, text).toString();
}

std::optional<LocalStamp> parseLocalStamp(QStringView text)
{
    static constexpr char16_t Shape[] = u"dddd-dd-dd dd:dd:dd";
    if (text.size() != 19)
        return std::nullopt;
    for (qsizetype i = 0; i < 19; ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (Shape[i] == u'd' ? !digit : text[i] != QChar(Shape[i]))
            return std::nullopt;
    }
    const auto field = [&](qsizetype from, qsizetype length) { return text.mid(from, length).toInt(); };
    // The shape check has left nothing but ASCII digits in these fields, so toInt cannot fail
    // here; impossible values such as month 13 are caught by isValid.
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return packStamp(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

FileFacts factsFromStamps(const FileStamps& stamps)
{
    FileFacts facts;
    facts.size = stamps.size;
    facts.modified = localStampFromEpoch(stamps.modification);
    // Without a birth time, created keeps its default, UnreadableStamp.
    if (stamps.birth)
        facts.created = localStampFromEpoch(*stamps.birth);
    return facts;
}

FileFacts readFileFacts(const QString& path)
{
    const auto stamps = readFileStamps(path);
    return stamps ? factsFromStamps(*stamps) : FileFacts {};
}

} // namespace kalvo
