#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QWidget;

namespace kalvo {

// The serif face of the identity windows at the given size.
QFont identityFont(double points, bool bold, bool underline = false);
// A line of the given thickness in pixels and colour, as the identity windows frame their texts.
QFrame* identityLine(QWidget* parent, Qt::Orientation orientation, int thickness, const QColor& color);
// The program's icon file in the program folder.
QString programIconPath();

} // namespace kalvo
