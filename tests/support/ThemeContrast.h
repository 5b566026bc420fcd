#pragma once

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QTest>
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

// The rows of a check of inks in every theme, with the columns "opened" (the theme the window
// opens in) and "theme" (the one it is seen in): light, dark, and light switched to dark
// while the window is open.
inline void addThemeRows()
{
    QTest::addColumn<QPalette>("opened");
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("light") << lightPalette() << lightPalette();
    QTest::newRow("dark") << darkPalette() << darkPalette();
    QTest::newRow("light to dark") << lightPalette() << darkPalette();
}

// Switches the desktop theme as the open windows meet it: widgets hear of a new application
// palette through posted events.
inline void switchTheme(const QPalette& theme)
{
    QApplication::setPalette(theme);
    QCoreApplication::sendPostedEvents();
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

// The pixel of a picture that stands out most from the background it was drawn on: the ink
// of the text written there.
inline QColor inkOn(const QImage& drawn, const QColor& background)
{
    QColor ink = background;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (contrast(drawn.pixelColor(x, y), background) > contrast(ink, background))
                ink = drawn.pixelColor(x, y);
        }
    }
    return ink;
}

// The colour a control fills its inside with, and how well its text stands out from that fill:
// the contrast of its most distinct pixel with the colour most of its inside is painted in.
// The frame and the focus line inside it are left out, so that they do not count as text.
struct TextOnFill {
    QColor fill;
    double contrast = 1.0;
};

inline TextOnFill textOnFill(QWidget* control)
{
    const QImage drawn = control->grab().toImage();
    const int frame = control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control) + 1;
    const QRect inside = drawn.rect().adjusted(frame, frame, -frame, -frame);
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[drawn.pixel(x, y)];
    }
    TextOnFill measured;
    int most = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > most) {
            most = count.value();
            measured.fill = QColor::fromRgb(count.key());
        }
    }
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        measured.contrast
            = std::max(measured.contrast, contrast(QColor::fromRgb(count.key()), measured.fill));
    return measured;
}

} // namespace kalvo::test
