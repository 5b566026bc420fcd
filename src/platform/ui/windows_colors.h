#pragma once

#include <cstdint>

#include <QColor>

namespace kalvo {

// Colours are stored as Windows colour numbers: red in the low byte, green in the second,
// blue in the third; a number with the top bit set refers to a system colour (its low byte
// the system colour index), which maps to the matching role of the desktop's palette.
QColor colorFromWindows(std::int64_t value);
// The colour as a plain RGB number (never a system colour reference).
std::int32_t colorToWindows(const QColor& color);

} // namespace kalvo
