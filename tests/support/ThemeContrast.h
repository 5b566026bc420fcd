#pragma once

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace kalvo::test {

// The colours of a dark desktop theme.
inline QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x23, 0x23, 0x23);
    const QColor text(0xE6, 0xE6, 0xE6);
    for (auto role :
        {QPalette::Window, QPalette::Button, QPalette::Mid, QPalette::Dark, QPalette::AlternateBase})
        dark.setColor(role, window);
    dark.setColor(QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        dark.setColor(role, text);
    dark.setColor(QPalette::Light, window.lighter(150));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

inline QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// WCAG 2 contrast, measured here on its own so that the checks do not lean on the code
// under test.
inline double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear
            = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// How well a control's text stands out from the window's background behind it: the contrast
// of its most distinct pixel with the background that the window alone draws there.
inline double textContrast(QWidget* window, QWidget* control)
{
    const QImage drawn = window->grab().toImage();
    QImage background(window->size(), QImage::Format_RGB32);
    background.fill(Qt::magenta);
    window->render(&background, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QRect area = QRect(control->mapTo(window, QPoint()), control->size()) & drawn.rect();
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(drawn.pixelColor(x, y), background.pixelColor(x, y)));
    }
    return best;
}

} // namespace kalvo::test
