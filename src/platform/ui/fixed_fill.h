#pragma once

#include <QColor>

class QWidget;

namespace kalvo {

// The ink of text written on a background colour that stays the same in every desktop theme:
// black or white, whichever stands out more. A theme's own text colour is made for the theme's
// backgrounds and may vanish on a fixed one (a dark theme's near-white on a light green).
QColor fixedInk(const QColor& background);

// Paints the widget's own background (a text box's base, a button's or list box's face) in the
// colour, and writes on it with the colour's ink, in every state: a disabled field keeps the
// colour too, so it keeps the ink.
void setFixedFill(QWidget* widget, const QColor& background);

} // namespace kalvo
