/*
 * Picks black or white ink for a fixed background by contrast ratio and writes both colours into a
 * widget's palette.
 */
#include "platform/ui/fixed_fill.h"

#include <QPalette>
#include <QWidget>

#include "platform/ui/palette_ink.h"

namespace kalvo {

QColor fixedInk(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

void setFixedFill(QWidget* widget, const QColor& background)
{
    const QColor ink = fixedInk(background);
    // Starting from the widget's current palette keeps the roles not set below as they are.
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, ink);
    widget->setPalette(palette);
}

} // namespace kalvo
