#pragma once

#include <QString>

namespace kalvo {

// Simple (one-to-one) Unicode case mapping, applied per code point. Unlike
// QString::toUpper, which turns "ß" into "SS", these never change the length of a text,
// so a position found in the mapped text is the same position in the original. Case tags,
// case-insensitive searches and the letter number systems all use this one rule.
// The mapping is QChar's: a character whose case change Unicode defines through special
// casing ("ß", "İ", "ﬁ") stays as it is, as does an unpaired surrogate and a code point
// whose mapping would need a different number of UTF-16 units.
char32_t toUpperSimple(char32_t codePoint);
char32_t toLowerSimple(char32_t codePoint);
QString toUpperSimple(const QString& text);
QString toLowerSimple(const QString& text);

} // namespace kalvo
