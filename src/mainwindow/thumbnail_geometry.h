#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace kalvo {

// Where a picture of the given size is drawn in a square of `edge` pixels: the aspect ratio
// kept, the longer side filling the square and the shorter one centred; smaller pictures
// are enlarged. An empty rectangle for a picture without width or height.
QRect thumbnailPlacement(QSize picture, int edge);

// The text by which the icon view orders its rows after icons were moved: top to bottom,
// then left to right. Positions above or left of the origin (a scrolled view) order before
// those below or right of it.
QString iconPositionKey(QPoint position);

} // namespace kalvo
