#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// The number of format types: dates, 24-hour times, AM/PM times, dates with times, and the
// user's own formats, in the order of appState().arrDTFormats.
inline constexpr int DateTimeFormatTypes = 5;
inline constexpr int UserFormatType = 4;

// The names of the five format types, built from the texts of the date dialog's language
// section, in the order of the format lists.
QStringList dateTimeFormatTypeNames();

// The patterns of one format list; none for a type outside 0 to 4.
QStringList dateTimeFormats(int type);
// The first type whose list holds the pattern exactly (case counts); 0 when none does.
int dateTimeFormatTypeOf(const QString& format);

// The moment that the previews show: now, unless a moment is pinned (tests pin one, so that a
// preview with seconds in it can be known beforehand); an invalid moment unpins it.
QDateTime previewMoment();
void pinPreviewMoment(const QDateTime& moment);

// The moment written in the pattern, as the format lists and previews show it.
QString dateTimePreview(const QString& pattern, const QDateTime& moment = previewMoment());

// Changes to the user's format list. Each keeps a pattern once without regard to case, puts
// the added or edited pattern at the end, and writes the list to the settings file at once,
// so that no change waits for a later Apply; the result tells whether that write worked.
Result<void> addUserDateTimeFormat(const QString& format);
Result<void> replaceUserDateTimeFormat(int position, const QString& format);
Result<void> removeUserDateTimeFormat(int position);
// Writes the user's format list as it stands to the settings file.
Result<void> storeUserDateTimeFormats();

} // namespace kalvo
