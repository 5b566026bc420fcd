#pragma once

#include <QStringView>

#include "filelist/file_facts.h"

namespace kalvo {

// The width of a stamp's text, "yyyy-mm-dd hh:nn:ss".
constexpr qsizetype StampTextSize = 19;

// The stamp whose text a stamp shows: one beyond "9999-12-31 23:59:59" or below zero shows as
// UnreadableStamp. The text is then the 14 digits of the number, so texts order as numbers.
constexpr LocalStamp shownStamp(LocalStamp stamp)
{
    return stamp < 0 || stamp > 99991231235959 ? UnreadableStamp : stamp;
}

// Writes the stamp's text into `text`, as formatLocalStamp gives it, without allocating; a
// view of the 19 characters.
QStringView writeLocalStamp(LocalStamp stamp, char16_t (&text)[StampTextSize]);

} // namespace kalvo
