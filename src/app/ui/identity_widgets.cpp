/*
 * Supplies the parts that the identity windows share: their font, their coloured lines and the
 * path of the icon.
 */
#include "app/ui/identity_widgets.h"

#include <QFrame>
#include <QPalette>

#include "app/AppState.h"

namespace kalvo {

QFont identityFont(double points, bool bold, bool underline)
{
    QFont font(QStringLiteral("Times New Roman"));
    // Lets Qt choose another serif face where Times New Roman is not installed.
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFrame* identityLine(QWidget* parent, Qt::Orientation orientation, int thickness, const QColor& color)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    // The frame draws nothing of its own; the fill with the Window colour is what makes the line
    // visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(thickness);
    else
        line->setFixedWidth(thickness);
    return line;
}

QString programIconPath()
{
    return appState().strAppPath + QStringLiteral("kalvo.png");
}

} // namespace kalvo
