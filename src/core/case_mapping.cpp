/*
 * Maps case in place, one code point at a time, so that text keeps its length. The text overloads
 * walk the string and pass each code point to the single-character overloads, which reject a
 * mapping of another width.
 */
#include "core/case_mapping.h"

#include <QChar>

namespace kalvo {

namespace {

// Keeps the mapping only when it occupies as many UTF-16 units as the original.
char32_t sameWidth(char32_t original, char32_t mapped)
{
    return QChar::requiresSurrogates(original) == QChar::requiresSurrogates(mapped) ? mapped : original;
}

template<typename Map> QString mapCodePoints(const QString& text, Map map)
{
    QString result = text;
    // data() detaches the shared copy, so writing through the pointer leaves the caller's text
    // alone.
    char16_t* units = reinterpret_cast<char16_t*>(result.data());
    const qsizetype size = result.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // A pair is mapped as one code point and its second unit skipped; a lone surrogate fails
        // both tests and stays as copied.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t mapped = map(QChar::surrogateToUcs4(unit, units[i + 1]));
            units[i] = QChar::highSurrogate(mapped);
            units[i + 1] = QChar::lowSurrogate(mapped);
            ++i;
        } else if (!QChar::isSurrogate(unit)) {
            units[i] = static_cast<char16_t>(map(unit));
        }
    }
    return result;
}

} // namespace

char32_t toUpperSimple(char32_t codePoint)
{
    return sameWidth(codePoint, QChar::toUpper(codePoint));
}

char32_t toLowerSimple(char32_t codePoint)
{
    return sameWidth(codePoint, QChar::toLower(codePoint));
}

QString toUpperSimple(const QString& text)
{
    return mapCodePoints(text, [](char32_t c) { return toUpperSimple(c); });
}

QString toLowerSimple(const QString& text)
{
    return mapCodePoints(text, [](char32_t c) { return toLowerSimple(c); });
}

} // namespace kalvo
