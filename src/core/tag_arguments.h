#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

namespace kalvo {

// The arguments of the first placeholder in `text` that begins with `opening` (compared
// upper-cased): the text between the opening and the first ")>" after it, split by
// splitArguments. Empty when the opening does not occur or no ")>" follows it.
void parseTagArguments(const QString& text, const QString& opening, QStringList& arguments);
// The same for the opening that stands at `openingAt` (0-based) and is `openingLength`
// characters long.
QStringList tagArgumentsAt(const QString& text, qsizetype openingAt, qsizetype openingLength);

// Splits an argument text at its commas outside double quotes and outside parentheses;
// each argument is trimmed of blanks. An empty text gives no arguments; a comma at the very
// end adds no empty argument. Quotes stay in the arguments.
void splitArguments(const QString& argumentText, QStringList& arguments);

// The argument text with every find(search, occurrence, offset) call replaced by the
// 1-based position of that occurrence of `search` in `searched` plus the offset, or by
// "<ERROR>" when the search text is empty. A find() inside another one's arguments belongs
// to the outer call's search text.
QString evalFindFunctions(const QString& argumentText, const QString& searched);

// Piece number `index` (1 = the first) of the text split at the delimiter, trimmed of
// blanks when `trim` is set. "" for an empty text, a delimiter that does not occur in the
// text, and an index outside the pieces. An empty delimiter gives the whole text as the one
// piece.
QString getNamePart(const QString& text, const QString& delimiter, std::int16_t index, bool trim);

// A number argument: blanks around an optional sign, decimal digits and an optional
// fraction after a "."; the fraction is rounded to the nearest whole number, a half to the
// even one. Magnitudes beyond 10^15 are held at 10^15, so that arithmetic on the result
// cannot overflow. Nothing for any other text.
std::optional<std::int64_t> parseArgumentNumber(QStringView text);

} // namespace kalvo
