#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/DateValue.h"
#include "platform/Result.h"
#include "platform/file_metadata.h"

namespace kalvo {

class FileListRows;

// What to write into one time stamp: a code below, or any other date value as a fixed date.
namespace TimeChoice {
inline constexpr DateValue Leave {0};
inline constexpr DateValue FromCreation {1};
inline constexpr DateValue FromLastWrite {2};
inline constexpr DateValue FromLastAccess {3};
inline constexpr DateValue FromExifDate {4};
} // namespace TimeChoice

// A time choice with the offset text applied to the codes 1 to 4 (never to a fixed date):
// a sign ("+" adds, anything else subtracts), then years, months, days, hours, minutes and
// seconds as two digits each behind ":", e.g. "+00:00:00:00:00:00".
struct TimeSetting final {
    DateValue choice = TimeChoice::Leave;
    QString offset;
    // The choice is a fixed date even where its value equals a code (the midnights of
    // 30 December 1899 to 3 January 1900), which a calendar can pick.
    bool fixedDate = false;
};

struct TimeSettings final {
    TimeSetting creation;
    TimeSetting lastAccess;
    TimeSetting lastWrite;
};

// Shifts a date by an offset text, calendar first: the years and months move the month
// (31 January plus one month is 3 March, or 2 March in a leap year), the days then count
// on from the day of that month, and the hours, minutes and seconds carry over midnight.
// A field without digits counts as 0. Nothing when the date or the result lies outside the
// years 100 to 9999.
std::optional<DateValue> addDateOffset(DateValue date, const QString& offset);

// Sets the times of one file from the settings. Every source time is read once before any
// write, so two choices can swap times. Choice 4 takes the EXIF date of the list row `row`
// (none when `rows` is null or `row` is 0). With a list row, the row's time columns then
// show the times on disk. Returns what could not be done; every other time is still set.
QList<Error> setFileTimes(
    int row, const QString& path, const TimeSettings& settings, FileListRows* rows = nullptr);

// The text of a date as the attributes tool and its calendar show it: the system's short
// date and time form.
QString systemDateTimeText(DateValue date);

} // namespace kalvo
