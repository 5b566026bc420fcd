/*
 * Builds a fixed-size push button with a theme icon or the style's fallback, owned by its parent.
 */
#include "controls/ui/PictureButton.h"

#include <QIcon>
#include <QPushButton>

#include "platform/ui/ControlRegistry.h"

namespace kalvo::detail {

QPushButton* pictureButton(QWidget* parent, const char* themeIcon, QStyle::StandardPixmap fallback)
{
    auto* button = new QPushButton(parent);
    button->setIcon(
        QIcon::fromTheme(QString::fromLatin1(themeIcon), parent->style()->standardIcon(fallback)));
    // Inside a dialog, push buttons are auto-default unless told otherwise, and Enter could press
    // this one.
    button->setAutoDefault(false);
    button->setFixedSize(30, 28);
    setGraphicalButton(button, true);
    return button;
}

} // namespace kalvo::detail
