#pragma once

#include <optional>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kalvo {

// The zoom choices of the image preview, "auto" first.
QStringList previewZoomItems();

// The scale at which the preview shows a picture: the percentage of a zoom text such as
// "75%", or for "auto" the largest scale at which the whole picture fits the area (smaller
// pictures are enlarged). Nothing for an empty picture or area or an unreadable zoom text.
std::optional<double> previewZoomFactor(const QString& zoomText, QSize picture, QSize area);

// Where the picture lies in the preview and what the scroll bars offer. A picture larger
// than the area on an axis scrolls (offset = the scroll value, the maximum the overhang);
// a smaller one is centred and its scroll bar disabled.
struct PreviewLayout final {
    QRect picture;
    bool horizontalScroll = false;
    int horizontalMaximum = 0;
    bool verticalScroll = false;
    int verticalMaximum = 0;
};

// The area is the display rectangle (its top is where the picture area begins). The scroll
// values are clamped to the new maxima. Nothing when the zoom gives no factor.
std::optional<PreviewLayout> previewLayout(
    QSize picture, const QRect& area, const QString& zoomText, int scrollH, int scrollV);

} // namespace kalvo
