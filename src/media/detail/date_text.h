#pragma once

#include <optional>

#include <QDateTime>
#include <QStringView>

namespace kalvo {

// Whether a text reads as a date with an optional time of day, and which local date and
// time it names. Blanks at both ends are ignored. Accepted dates, each with a four-digit
// year from 0100 on and one- or two-digit month and day that form a real calendar date:
//   year-month-day and year/month/day (ISO order, as EXIF dates become),
//   day.month.year (the dotted European form, as phones write message dates),
//   month/day/year (the US form).
// An optional time follows after blanks or a "T": hours:minutes or hours:minutes:seconds,
// 0-23, 0-59, 0-59. A date without a time is midnight. Anything else is no date.
std::optional<QDateTime> parseDateText(QStringView text);
// Whether parseDateText accepts the text; quick for "YYYY-MM-DD HH:MM:SS", the form EXIF
// dates become, which needs neither the pattern nor the local time zone.
bool readsAsDate(QStringView text);

} // namespace kalvo
