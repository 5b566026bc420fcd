/*
 * Works out and writes the creation, last write and last access times of a file. setFileTimes
 * reads the current times once, has resolveChoice turn each setting into a date, shifted by
 * addDateOffset where an offset applies, and writes the dates one by one. Problems are collected
 * rather than ending the work, so one failing time does not hold up the others.
 */
#include "tools/file_times.h"

#include <QLocale>

#include "platform/file_metadata.h"
#include "platform/language_lookup.h"
#include "tools/FileListRows.h"

namespace kalvo {

namespace {

constexpr qint64 SecsPerDay = 86400;

// Rounds down where C++ division rounds towards zero: -1 / 12 gives -1 rather than 0, while the
// exact -12 / 12 stays -1. Shifts into the past rely on this.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The two characters of a field read as a whole number: the digits they begin with, 0
// when there are none.
int offsetField(const QString& offset, int position)
{
    // `position` counts from 1, the sign being 1: in "+01:02", position 5 reads "02". "3x" gives 3
    // and "x3" gives 0, as does a position past the end of the text.
    int value = 0;
    for (const QChar c : offset.mid(position - 1, 2)) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A value with a clock time, such as 1.5, is no code but a date.
bool isCode(DateValue choice)
{
    const double days = choice.days();
    return days == 0 || days == 1 || days == 2 || days == 3 || days == 4;
}

// The date to write for one choice, or nothing when the time stays as it is.
// `read` holds the times read before any write, nothing when they could not be read.
std::optional<DateValue> resolveChoice(const TimeSetting& setting, const QString& path, int row,
    FileListRows* rows, const std::optional<FileTimes>& read, QList<Error>& problems)
{
    const DateValue choice = setting.choice;
    // Fixed dates leave here, before any offset, and need no times from the disk.
    if (setting.fixedDate || !isCode(choice))
        return choice;
    std::optional<DateValue> start;
    if (choice == TimeChoice::FromExifDate) {
        const QString text = (rows && row > 0) ? rows->exifDate(row).trimmed() : QString();
        if (text.isEmpty())
            return std::nullopt;
        start = DateValue::fromText(text);
        if (!start)
            problems.append(Error {ErrorCode::Other, path,
                platformMessage(QStringLiteral("ExifDateInvalid"),
                    QStringLiteral("The EXIF date \"%1\" is not a valid date"), {text})});
    } else if (choice != TimeChoice::Leave && read) {
        // When the times could not be read, this branch is skipped without a message, since
        // setFileTimes has already reported the failed reading.
        if (choice == TimeChoice::FromCreation && !read->hasCreation)
            problems.append(Error {ErrorCode::Other, path,
                platformMessage(QStringLiteral("NoCreationTime"),
                    QStringLiteral("The file system does not record when this file was created"))});
        else if (choice == TimeChoice::FromCreation)
            start = read->creation;
        else
            start = choice == TimeChoice::FromLastWrite ? read->lastWrite : read->lastAccess;
    }
    if (!start)
        return std::nullopt;
    const auto shifted = addDateOffset(*start, setting.offset);
    if (!shifted)
        problems.append(Error {ErrorCode::Other, path,
            platformMessage(QStringLiteral("OffsetOutsideDates"),
                QStringLiteral("The offset %1 leads outside the dates a file can carry"), {setting.offset})});
    return shifted;
}

} // namespace

std::optional<DateValue> addDateOffset(DateValue date, const QString& offset)
{
    if (!date.isValid())
        return std::nullopt;
    // An empty offset counts as subtracting, which does no harm as all its fields are 0.
    const int sign = offset.startsWith(u'+') ? 1 : -1;
    const int years = sign * offsetField(offset, 2);
    const int months = sign * offsetField(offset, 5);
    const int days = sign * offsetField(offset, 8);
    const qint64 seconds = sign
        * (qint64(offsetField(offset, 11)) * 3600 + offsetField(offset, 14) * 60 + offsetField(offset, 17));

    const QDate start = date.date();
    // Months outside 1 to 12 move into other years before the day is placed.
    const int monthIndex = start.month() - 1 + months;
    // January less one month has index -1: floorDiv gives -1, so the year drops by one and the
    // month becomes -1 + 12 + 1 = 12. December plus two has index 13, February of the next year.
    const int year = start.year() + years + int(floorDiv(monthIndex, 12));
    const int month = int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    if (year < 100 || year > 9999)
        return std::nullopt;
    // Counting from the first of the month avoids an invalid date such as 31 February: 31 January
    // plus one month is 1 February plus 30 days.
    const QDate calendar = QDate(year, month, 1).addDays(start.day() - 1 + days);

    // Reckoned in whole seconds, so a fraction of a second is dropped. 00:30 less one hour is
    // -1800: floorDiv moves one day back, and the remaining 84600 seconds are 23:30.
    const qint64 clock = date.time().msecsSinceStartOfDay() / 1000 + seconds;
    const QDate day = calendar.addDays(floorDiv(clock, SecsPerDay));
    const QTime time
        = QTime::fromMSecsSinceStartOfDay(int((clock - floorDiv(clock, SecsPerDay) * SecsPerDay) * 1000));
    const DateValue result = DateValue::fromDateTime(day, time);
    // Days and hours can still carry a date past the limits after the year was checked.
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QList<Error> setFileTimes(int row, const QString& path, const TimeSettings& settings, FileListRows* rows)
{
    QList<Error> problems;
    // Stays empty if reading fails; fixed and EXIF dates can still be written then.
    std::optional<FileTimes> read;
    if (const auto times = getFileTimes(path))
        read = *times;
    else
        problems.append(times.error());

    const struct {
        const TimeSetting& setting;
        FileTime which;
    } order[] = {{settings.creation, FileTime::Creation}, {settings.lastWrite, FileTime::LastWrite},
        {settings.lastAccess, FileTime::LastAccess}};
    // `read` is not refreshed between writes, so a later choice still sees the original times.
    for (const auto& time : order) {
        const auto date = resolveChoice(time.setting, path, row, rows, read, problems);
        if (!date)
            continue;
        if (auto written = setSingleFileTime(path, time.which, *date); !written)
            problems.append(written.error());
    }

    // Read again so that the row shows what the disk holds, even if a write failed. If this
    // reading fails, the row keeps its old texts.
    if (rows && row > 0) {
        if (const auto now = getFileTimes(path))
            rows->setRowTimes(row, now->creation.toText(), now->lastWrite.toText());
    }
    return problems;
}

// Follows the system's regional settings, so the text is fit for display rather than for storing.
QString systemDateTimeText(DateValue date)
{
    return QLocale::system().toString(date.toDateTime(), QLocale::ShortFormat);
}

} // namespace kalvo
