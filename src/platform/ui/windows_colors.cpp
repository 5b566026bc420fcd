#include "platform/ui/windows_colors.h"

#include <QApplication>
#include <QPalette>

namespace kalvo {

namespace {

QPalette::ColorRole roleOfSystemColor(int index)
{
    switch (index) {
    case 2: // active caption
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlight text
    case 9: // caption text
        return QPalette::HighlightedText;
    case 5: // window
        return QPalette::Base;
    case 6: // window frame
    case 16: // button shadow
        return QPalette::Mid;
    case 8: // window text
        return QPalette::Text;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark shadow
        return QPalette::Dark;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    default: // button face, menu, 3D face and the rest
        return QPalette::Button;
    }
}

} // namespace

QColor colorFromWindows(std::int64_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits & 0x80000000u)
        return QApplication::palette().color(roleOfSystemColor(static_cast<int>(bits & 0xFF)));
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
        static_cast<int>((bits >> 16) & 0xFF));
}

std::int32_t colorToWindows(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace kalvo
