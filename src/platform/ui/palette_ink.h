#pragma once

#include <initializer_list>

#include <QColor>

namespace kalvo {

// The contrast of two colours as WCAG 2 measures it, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor& first, const QColor& second);

// The contrast text needs to be read with ease (WCAG 2, level AA).
inline constexpr double ReadableContrast = 4.5;

// The designed colour of a text or a drawn picture when it can be read on all the
// backgrounds; else the same hue made lighter on dark backgrounds and darker on light ones
// until it can. So a dark desktop theme keeps the program's inks as readable as a light one.
QColor readableInk(const QColor& designed, std::initializer_list<QColor> backgrounds);

} // namespace kalvo
