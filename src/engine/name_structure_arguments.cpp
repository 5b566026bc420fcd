// The placeholders with arguments: the count and range forms of the folder and the name,
// the name part and the dates.

#include <algorithm>
#include <ctime>
#include <optional>

#include "core/case_mapping.h"
#include "core/tag_arguments.h"
#include "core/text_helpers.h"
#include "engine/date_format.h"
#include "engine/detail/Expansion.h"
#include "engine/exif_date.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"

namespace kalvo::detail {

namespace {

const QString ErrorMarker = QStringLiteral("<ERROR>");
const QString NoNumberMarker = QStringLiteral("<No_Number>");
const QString CheckDateMarker = QStringLiteral("<Check_DT>");

enum class Side { Left, Right };
// What a count that cannot be applied gives: "" or the whole source.
enum class BadCount { Empty, Whole };

QString countValue(const QStringList& arguments, const QString& source, const QString& searched, Side side,
    BadCount badCount)
{
    if (arguments.size() != 1)
        return ErrorMarker;
    const auto count = parseArgumentNumber(evalFindFunctions(arguments[0], searched));
    if (!count)
        return NoNumberMarker;
    if (*count < 0 || *count > INT32_MAX)
        return badCount == BadCount::Whole ? source : QString();
    // Counts in characters, so that a pair outside the basic plane is kept or left whole.
    if (side == Side::Left)
        return source.first(unitsBefore(source, qsizetype(*count)));
    return source.sliced(unitsBefore(source, characterCount(source) - qsizetype(*count)));
}

QString rangeValue(const QStringList& arguments, const QString& source, const QString& searched)
{
    if (arguments.size() != 2)
        return ErrorMarker;
    const auto first = parseArgumentNumber(evalFindFunctions(arguments[0], searched));
    const auto second = parseArgumentNumber(evalFindFunctions(arguments[1], searched));
    if (!first || !second)
        return NoNumberMarker;
    const std::int64_t length = characterCount(source);
    std::int64_t a = *first < 0 ? *first + length : *first;
    std::int64_t b = *second < 0 ? *second + length : *second;
    if (a < 1)
        a = 1;
    if (b < 1)
        b = length;
    const std::int64_t from = std::min(a, b);
    const std::int64_t to = std::min(std::max(a, b), length);
    if (from > to)
        return {};
    const qsizetype start = unitsBefore(source, qsizetype(from - 1));
    return source.sliced(start, unitsBefore(source, qsizetype(to)) - start);
}

// A number argument with its default when it is missing or no number.
std::int64_t numberOr(const QStringList& arguments, qsizetype at, std::int64_t fallback)
{
    if (at >= arguments.size())
        return fallback;
    return parseArgumentNumber(arguments[at]).value_or(fallback);
}

QString namePartValue(const QStringList& arguments, const QString& namePart)
{
    if (arguments.isEmpty())
        return ErrorMarker;
    QString delimiter = arguments[0];
    delimiter.remove(u'"');
    const std::int64_t index = numberOr(arguments, 1, 1);
    const bool trim = numberOr(arguments, 2, 1) == 1;
    // An index outside the 16-bit range names no piece.
    const auto piece = std::int16_t(index >= 1 && index <= INT16_MAX ? index : 0);
    return getNamePart(namePart, delimiter, piece, trim);
}

// The last folder of the row's folder path: "" for a file in the root folder.
QString lastFolder(const QString& folder)
{
    const QString trimmed = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? QString() : trimmed.sliced(slash + 1);
}

enum class Stamp { Creation, LastAccess, LastWrite };

// The local wall-clock reading of a moment, through one direct conversion.
DateValue convertToLocal(qint64 secs)
{
    const std::time_t moment = std::time_t(secs);
    std::tm parts {};
    if (!::localtime_r(&moment, &parts))
        return UnreadFileTime;
    const QDate day(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    const QTime clock(parts.tm_hour, parts.tm_min, std::min(parts.tm_sec, 59));
    return day.isValid() ? DateValue::fromDateTime(day, clock) : UnreadFileTime;
}

// The same reading as the file-time service's. Files of one folder often share their times to
// the second, and a structure may be expanded for a great many rows, so the last conversion
// is kept; it goes when the time zone's names or offset change.
DateValue localDate(qint64 secs)
{
    struct Conversion {
        qint64 secs = 0;
        const char* standardZone = nullptr;
        const char* summerZone = nullptr;
        long offset = 0;
        DateValue value;
    };
    thread_local std::optional<Conversion> last;
    if (last && last->secs == secs && last->standardZone == tzname[0] && last->summerZone == tzname[1]
        && last->offset == timezone)
        return last->value;
    const DateValue value = convertToLocal(secs);
    last = Conversion {secs, tzname[0], tzname[1], timezone, value};
    return value;
}

// One time of the row's file; the zero date when the file's times cannot be read, and the
// unread time where the file system records no creation time.
DateValue fileTime(Expansion& expansion, Stamp stamp)
{
    if (!expansion.stampsRead) {
        expansion.stampsRead = true;
        if (auto read = readFileStamps(expansion.key))
            expansion.stamps = *read;
    }
    if (!expansion.stamps)
        return DateValue(0);
    switch (stamp) {
    case Stamp::Creation:
        return expansion.stamps->birth ? localDate(*expansion.stamps->birth) : UnreadFileTime;
    case Stamp::LastAccess:
        return localDate(expansion.stamps->access);
    case Stamp::LastWrite:
        break;
    }
    return localDate(expansion.stamps->modification);
}

QString exifDateValue(Expansion& expansion, const QString& pattern)
{
    QString date = expansion.store.row(expansion.index).exifDate().trimmed();
    if (date.isEmpty()) {
        if (expansion.exifDue && !expansion.exifLoaded) {
            // A picture without a readable Exif date keeps the empty date.
            (void)objEXIF().Load(expansion.key);
            expansion.exifLoaded = true;
        }
        expansion.store.setText(expansion.index, SubItem::ExifDate, objEXIF().EXIF_Date());
        date = expansion.store.row(expansion.index).exifDate().trimmed();
    }
    if (date.isEmpty())
        return {};
    const auto value = DateValue::fromText(date);
    return value ? formatDate(*value, pattern, expansion.locale) : QString();
}

QString dateValue(Expansion& expansion, const QStringList& arguments)
{
    if (arguments.size() != 2)
        return CheckDateMarker;
    const QString source = stripQuotes(toUpperSimple(arguments[0]));
    const QString pattern = stripQuotes(toUpperSimple(arguments[1]));
    if (source == u"C")
        return formatDate(fileTime(expansion, Stamp::Creation), pattern, expansion.locale);
    if (source == u"A")
        return formatDate(fileTime(expansion, Stamp::LastAccess), pattern, expansion.locale);
    if (source == u"M")
        return formatDate(fileTime(expansion, Stamp::LastWrite), pattern, expansion.locale);
    if (source == u"E")
        return exifDateValue(expansion, pattern);
    return CheckDateMarker;
}

} // namespace

void expandArgumentPlaceholders(
    WorkingText& text, QStringView opening, const std::function<QString(const QStringList&)>& value)
{
    for (qsizetype at = text.indexOfUpper(opening); at >= 0; at = text.indexOfUpper(opening, at)) {
        const QString& current = text.text();
        const QStringList arguments = tagArgumentsAt(current, at, opening.size());
        const qsizetype close = current.indexOf(u'>', at);
        const qsizetype end = close < 0 ? current.size() : close + 1;
        const QString inserted = value(arguments);
        QString replaced;
        replaced.reserve(current.size() - (end - at) + inserted.size());
        replaced.append(QStringView(current).first(at));
        replaced.append(inserted);
        replaced.append(QStringView(current).sliced(end));
        text.set(std::move(replaced));
        at += inserted.size();
    }
}

void expandPathPlaceholders(Expansion& e)
{
    if (!e.text.containsUpper(u"<PATH"))
        return;
    const QString folder = lastFolder(e.folder);
    e.text.replaceNoCase(QStringLiteral("<path>"), folder);
    expandArgumentPlaceholders(e.text, u"<PATH_L(", [&](const QStringList& arguments) {
        return countValue(arguments, folder, folder, Side::Left, BadCount::Whole);
    });
    expandArgumentPlaceholders(e.text, u"<PATH_R(", [&](const QStringList& arguments) {
        return countValue(arguments, folder, folder, Side::Right, BadCount::Empty);
    });
    expandArgumentPlaceholders(e.text, u"<PATH_M(",
        [&](const QStringList& arguments) { return rangeValue(arguments, folder, folder); });
}

void expandNamePlaceholders(Expansion& e)
{
    const QString& name = e.namePart;
    e.text.replaceNoCase(QStringLiteral("<name>"), name);
    // find() searches the whole new name, extension included; the value comes from the name part.
    expandArgumentPlaceholders(e.text, u"<NAME_L(", [&](const QStringList& arguments) {
        return countValue(arguments, name, e.newName, Side::Left, BadCount::Empty);
    });
    expandArgumentPlaceholders(e.text, u"<NAME_R(", [&](const QStringList& arguments) {
        return countValue(arguments, name, e.newName, Side::Right, BadCount::Empty);
    });
    expandArgumentPlaceholders(e.text, u"<NAME_M(",
        [&](const QStringList& arguments) { return rangeValue(arguments, name, e.newName); });
    expandArgumentPlaceholders(
        e.text, u"<NAMEPART(", [&](const QStringList& arguments) { return namePartValue(arguments, name); });
}

void expandDatePlaceholders(Expansion& e)
{
    expandArgumentPlaceholders(
        e.text, u"<DT(", [&](const QStringList& arguments) { return dateValue(e, arguments); });
}

} // namespace kalvo::detail
