/*
 * Draws small flag pictures in code, without image files. flagPicture checks the number, looks up
 * a layout and its colours in a fixed table, paints the flag through the stripe or cross helper
 * (the disc and the canton directly), and finishes with a grey outline. The painting code reads
 * colours by position without checking how many there are, so each table entry must hold what its
 * layout needs.
 */
#include "app/ui/flag_pictures.h"

#include <QPainter>

namespace kalvo {

namespace {

constexpr int FlagWidth = 24;
constexpr int FlagHeight = 16;

enum class Layout { Horizontal, Vertical, NordicCross, Cross, Disc, Canton };

// An initializer_list only refers to its array, which lives as long as the Flag initialised with
// it. The static table in flag() therefore keeps the colours valid for the whole run.
struct Flag final {
    Layout layout;
    // Stripes in order; for the crosses, the field then the cross (then an inner cross);
    // for a disc, the field then the disc; for a canton, the stripes then the canton.
    std::initializer_list<QRgb> colours;
};

// Simplified drawings: enough to tell the languages apart at list size.
const Flag& flag(int index)
{
    // The position is the picture number minus one, so entries must keep their order, and the
    // limit of 17 in flagPicture has to grow with the table. Repeating a colour widens its band:
    // the doubled middle colour of "esp" fills half the height.
    static const Flag flags[] = {
        {Layout::Horizontal, {0x000000, 0xDD0000, 0xFFCE00}}, // ger
        {Layout::Cross, {0xFFFFFF, 0xCE1124}}, // eng
        {Layout::Horizontal, {0xAE1C28, 0xFFFFFF, 0x21468B}}, // ned
        {Layout::Horizontal, {0xAA151B, 0xF1BF00, 0xF1BF00, 0xAA151B}}, // esp
        {Layout::Vertical, {0x002395, 0xFFFFFF, 0xED2939}}, // fra
        {Layout::NordicCross, {0xFFFFFF, 0x003580}}, // fin
        {Layout::Vertical, {0x000000, 0xFDDA24, 0xEF3340}}, // bel
        {Layout::NordicCross, {0xC8102E, 0xFFFFFF}}, // dan
        {Layout::Vertical, {0x009246, 0xFFFFFF, 0xCE2B37}}, // ita
        {Layout::NordicCross, {0xBA0C2F, 0xFFFFFF, 0x00205B}}, // nor
        {Layout::NordicCross, {0x006AA7, 0xFECC00}}, // swe
        {Layout::Disc, {0xE30A17, 0xFFFFFF}}, // tur
        {Layout::Horizontal, {0xFFFFFF, 0x0039A6, 0xD52B1E}}, // rus
        {Layout::Vertical, {0x006600, 0xFF0000, 0xFF0000}}, // por
        {Layout::Disc, {0xFFFFFF, 0xCD2E3A}}, // kor
        {Layout::Canton, {0xCC0001, 0xFFFFFF, 0xCC0001, 0xFFFFFF, 0x010066}}, // mal
        {Layout::Horizontal, {0xFDB913, 0x006A44, 0xC1272D}}, // lt
    };
    return flags[index - 1];
}

void drawStripes(QPainter& painter, const QList<QRgb>& colours, Qt::Orientation orientation, QRect area)
{
    // Integer division leaves remainders, so each stripe is one pixel longer than its share and
    // the next paints over the excess. Three stripes in 16 rows start at 0, 5 and 10, each 6 high;
    // with four, the last would reach row 16 and is clipped to the area.
    const int count = static_cast<int>(colours.size());
    for (int i = 0; i < count; ++i) {
        QRect stripe = orientation == Qt::Horizontal
            ? QRect(area.x(), area.y() + area.height() * i / count, area.width(), area.height() / count + 1)
            : QRect(area.x() + area.width() * i / count, area.y(), area.width() / count + 1, area.height());
        painter.fillRect(stripe.intersected(area), QColor(colours[i]));
    }
}

// The bars are 5 pixels thick around their centre, an inner cross 3. The Nordic centre 24 * 3 / 8
// = 9 gives columns 7 to 11.
void drawCross(QPainter& painter, const QList<QRgb>& colours, int centreX)
{
    painter.fillRect(0, 0, FlagWidth, FlagHeight, QColor(colours[0]));
    painter.fillRect(centreX - 2, 0, 5, FlagHeight, QColor(colours[1]));
    painter.fillRect(0, FlagHeight / 2 - 2, FlagWidth, 5, QColor(colours[1]));
    if (colours.size() > 2) {
        painter.fillRect(centreX - 1, 0, 3, FlagHeight, QColor(colours[2]));
        painter.fillRect(0, FlagHeight / 2 - 1, FlagWidth, 3, QColor(colours[2]));
    }
}

} // namespace

QPixmap flagPicture(int index)
{
    if (index < 1 || index > 17)
        return {};
    const Flag& chosen = flag(index);
    const QList<QRgb> colours(chosen.colours);
    // A new pixmap has undefined content, so each layout has to cover the whole area.
    QPixmap picture(FlagWidth, FlagHeight);
    QPainter painter(&picture);
    const QRect area(0, 0, FlagWidth, FlagHeight);
    switch (chosen.layout) {
    case Layout::Horizontal:
        drawStripes(painter, colours, Qt::Horizontal, area);
        break;
    case Layout::Vertical:
        drawStripes(painter, colours, Qt::Vertical, area);
        break;
    case Layout::NordicCross:
        drawCross(painter, colours, FlagWidth * 3 / 8);
        break;
    case Layout::Cross:
        drawCross(painter, colours, FlagWidth / 2);
        break;
    case Layout::Disc:
        painter.fillRect(area, QColor(colours[0]));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(colours[1]));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(FlagWidth / 2, FlagHeight / 2), 5, 5);
        break;
    case Layout::Canton:
        // Only the first four colours are stripes; the fifth fills the top left quarter, 12 by 8
        // pixels, over the upper two stripes.
        drawStripes(painter, colours.mid(0, 4), Qt::Horizontal, area);
        painter.fillRect(0, 0, FlagWidth / 2, FlagHeight / 2, QColor(colours[4]));
        break;
    }
    // The outline comes last to stay on top, and without a brush, since the disc's would fill the
    // picture. A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the
    // shrinking by 1.
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    return picture;
}

} // namespace kalvo
