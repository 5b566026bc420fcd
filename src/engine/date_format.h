#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "platform/DateValue.h"

namespace kalvo {

// Writes a date with a pattern of the date-and-time format lists. The codes, read without
// regard to case, are "yyyy" and "yy" (the year with four or two digits), "mmmm" and "mmm"
// (the month's full and short name in the locale's language), "mm" (the month), "dd" (the
// day), "ww" (the week of the year: weeks begin on Sunday, week 1 holds 1 January), "hh"
// (the hour, 01 to 12 when the pattern holds "AM/PM", else 00 to 23), "nn" (the minute),
// "ss" (the second) and "AM/PM" (AM or PM, lower case when the code's "A" is written in
// lower case). Codes are taken longest first from left to right; every other character,
// a letter too, is written as it stands.
QString formatDate(
    const QDateTime& dateTime, const QString& pattern, const QLocale& locale = QLocale::system());
// A date value that names no day (not a finite number of days in the years 100 to 9999)
// gives "".
QString formatDate(DateValue date, const QString& pattern, const QLocale& locale = QLocale::system());

} // namespace kalvo
