/*
 * Computes a thumbnail's rectangle within its square and a sortable text for an icon's position,
 * two independent calculations without shared state.
 */
#include "mainwindow/thumbnail_geometry.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

QRect thumbnailPlacement(QSize picture, int edge)
{
    if (picture.width() <= 0 || picture.height() <= 0 || edge <= 0)
        return {};
    const double w = picture.width();
    const double h = picture.height();
    if (h > w) {
        // A 50x200 picture with edge 100 becomes 25 wide, starting at 37.
        const int width = std::max(1, int(std::lround(w * edge / h)));
        return {(edge - width) / 2, 0, width, edge};
    }
    const int height = std::max(1, int(std::lround(h * edge / w)));
    return {0, (edge - height) / 2, edge, height};
}

QString iconPositionKey(QPoint position)
{
    // Shifted by 2^40 so that negative coordinates keep their order as twelve-plus digits.
    constexpr qint64 Offset = qint64(1) << 40;
    // Equal digit counts make text order match numeric order: y = -1 gives 1099511627775, just
    // before 1099511627776 for 0.
    return QStringLiteral("%1x%2")
        .arg(Offset + position.y(), 13, 10, QChar(u'0'))
        .arg(Offset + position.x(), 13, 10, QChar(u'0'));
}

} // namespace kalvo
