/*
 * Measures colour contrast from relative luminance and, when a designed ink is too weak on one of
 * its backgrounds, shifts its lightness in steps until the weakest contrast suffices.
 */
#include "platform/ui/palette_ink.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

// WCAG 2 relative luminance: the sRGB channels made linear, weighted by the eye's response.
double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double weakestContrast(const QColor& ink, std::initializer_list<QColor> backgrounds)
{
    // 21 is the highest ratio there is, so with no backgrounds the result stays 21 and readableInk
    // returns the designed colour.
    double weakest = 21;
    for (const QColor& background : backgrounds)
        weakest = std::min(weakest, contrastRatio(ink, background));
    return weakest;
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double one = luminance(first);
    const double other = luminance(second);
    // Lighter over darker makes the order of the arguments irrelevant; white and black give 1.05 /
    // 0.05 = 21.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

QColor readableInk(const QColor& designed, std::initializer_list<QColor> backgrounds)
{
    if (weakestContrast(designed, backgrounds) >= ReadableContrast)
        return designed;
    // The ink moves towards whichever of black and white stands out more from the backgrounds.
    const bool lighten = weakestContrast(Qt::white, backgrounds) > weakestContrast(Qt::black, backgrounds);
    const QColor hsl = designed.toHsl();
    QColor ink = designed;
    for (int step = 1; step <= 20 && weakestContrast(ink, backgrounds) < ReadableContrast; ++step) {
        // Each step starts from the designed lightness, not the last one: from 0.4, step 5 gives
        // 0.55 when lightening and 0.3 when darkening. Step 20 reaches white or black.
        const double lightness
            = hsl.lightnessF() + (lighten ? 1 - hsl.lightnessF() : -hsl.lightnessF()) * step / 20;
        ink = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF());
    }
    return ink;
}

} // namespace kalvo
