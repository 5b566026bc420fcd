#pragma once

#include <QStyle>

class QPushButton;
class QWidget;

namespace kalvo::detail {

// A small button that shows a picture only: the desktop theme's icon, or the style's picture
// where the theme has none. Its translated text becomes its tooltip.
QPushButton* pictureButton(QWidget* parent, const char* themeIcon, QStyle::StandardPixmap fallback);

} // namespace kalvo::detail
