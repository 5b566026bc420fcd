#pragma once

#include <QStringView>

#include "filelist/file_facts.h"

namespace kalvo {

// The width of a stamp's text, "yyyy-mm-dd hh:nn:ss".
constexpr qsizetype StampTextSize = 19;

// Writes the stamp's text into `text`, as formatLocalStamp gives it, without allocating; a
// view of the 19 characters.
QStringView writeLocalStamp(LocalStamp stamp, char16_t (&text)[StampTextSize]);

} // namespace kalvo
