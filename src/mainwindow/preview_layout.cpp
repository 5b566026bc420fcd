/*
 * Scales a picture for the preview and places it in the display area. previewLayout takes its
 * scale from previewZoomFactor, then settles each axis on its own, so a picture can scroll one way
 * and be centred the other. No state is kept between calls.
 */
#include "mainwindow/preview_layout.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

QStringList previewZoomItems()
{
    return QStringLiteral("auto|10%|20%|30%|40%|50%|75%|100%|125%|150%|200%").split(u'|');
}

std::optional<double> previewZoomFactor(const QString& zoomText, QSize picture, QSize area)
{
    // Both sizes serve as divisors further down, so zeros must stop here.
    if (picture.width() <= 0 || picture.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    if (zoomText != u"auto") {
        QString percent = zoomText.trimmed();
        percent.remove(u'%');
        bool ok = false;
        const double value = percent.toDouble(&ok);
        if (!ok || value <= 0)
            return std::nullopt;
        return value / 100.0;
    }
    const double rw = double(picture.width()) / area.width();
    const double rh = double(picture.height()) / area.height();
    // The axis with the larger ratio limits the scale: 400x200 in a 200x200 area gives rw 2 and rh
    // 1, so the factor is 200 / 400 = 0.5.
    return rh >= rw ? double(area.height()) / picture.height() : double(area.width()) / picture.width();
}

std::optional<PreviewLayout> previewLayout(
    QSize picture, const QRect& area, const QString& zoomText, int scrollH, int scrollV)
{
    const std::optional<double> factor = previewZoomFactor(zoomText, picture, area.size());
    if (!factor)
        return std::nullopt;
    // A very small factor would round a side to 0; one pixel always remains.
    const int width = std::max(1, int(std::lround(picture.width() * *factor)));
    const int height = std::max(1, int(std::lround(picture.height() * *factor)));
    PreviewLayout layout;
    layout.picture.setSize(QSize(width, height));
    if (height > area.height()) {
        layout.verticalScroll = true;
        layout.verticalMaximum = height - area.height();
        // With area top 10, height 200 and a picture 300 high, a scroll value of 150 is clamped to
        // 100 and the top lands at -90.
        layout.picture.moveTop(area.top() - std::clamp(scrollV, 0, layout.verticalMaximum));
    } else {
        layout.picture.moveTop((area.height() - height) / 2 + area.top());
    }
    if (width > area.width()) {
        layout.horizontalScroll = true;
        layout.horizontalMaximum = width - area.width();
        layout.picture.moveLeft(area.left() - std::clamp(scrollH, 0, layout.horizontalMaximum));
    } else {
        layout.picture.moveLeft((area.width() - width) / 2 + area.left());
    }
    return layout;
}

} // namespace kalvo
