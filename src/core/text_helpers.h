#pragma once

#include <cstdint>

#include <QList>
#include <QString>

class QCollator;

namespace kalvo {

// Whether two strings hold the same text, without reading it where they share it: the rows
// of one folder share one folder text, and runs and refreshes compare it row by row.
inline bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Positions, lengths and character sets in names count characters, not UTF-16 units: a
// surrogate pair (a character outside the Basic Multilingual Plane, such as an emoji) is one
// character, so that no cut parts its halves and the name stays valid text. An unpaired
// surrogate counts as a character of its own.

// The number of characters in the text.
qsizetype characterCount(QStringView text);
// The UTF-16 index at which the text's first `characters` characters end: 0 for a count of 0
// or less, the text's size for a count at or beyond its characters.
qsizetype unitsBefore(QStringView text, qsizetype characters);
// How many characters begin before the UTF-16 index `units` (held within the text); an index
// between the halves of a pair counts that pair.
qsizetype charactersBefore(QStringView text, qsizetype units);
// The number of UTF-16 units (1 or 2) of the character that begins at `at`, an index within
// the text.
qsizetype characterSizeAt(QStringView text, qsizetype at);
// The text cut into its characters, each a view of one or two units.
QList<QStringView> charactersOf(QStringView text);

// The 1-based position of the n-th occurrence of `find` in `text`, compared exactly. Each
// search starts one character after the previous occurrence began, so occurrences may
// overlap ("aaa" holds "aa" twice). 0 when n is 0 or less, when there are fewer than n
// occurrences, or when `find` is empty (an empty text occurs nowhere).
std::int32_t instrNth(const QString& text, const QString& find, std::int32_t n);

// The text without one leading double quote, then without one trailing double quote; a
// lone double quote gives "".
QString stripQuotes(const QString& text);

// The text without the nine characters \ / : ? * < > | " that no file name may hold on
// the platforms users exchange files with.
QString removeInvalidChars(const QString& text);

// "yyyymmddhhnnss" laid out as "yyyy-mm-dd, hh:nn:ss". Characters after the 14th are
// ignored; missing ones give empty pieces while the separators always stand.
QString formatTimeStamp(const QString& stamp);

// Leading and trailing spaces (the space character only) removed first, then every NUL
// wherever it stands; spaces in front of trailing NULs therefore remain.
QString cleanString(const QString& text);

// The text without blanks (the space character only) at both ends.
QString trimBlanks(const QString& text);

// The order natural keys are compared in. A Unicode collation puts U+FFFF after every other
// character, as a comparison of UTF-16 units (QString's) does; an order of code points puts
// U+10FFFF there. The key marks a long number with the one its order puts last.
enum class KeyOrder { Collation, CodePoints };

// The order in which the collator's sort keys compare natural keys: those of the C locale
// compare code points.
KeyOrder keyOrderOf(const QCollator& collator);

// A key under which texts with numbers compare in natural order: every run of the digits
// 0 to 9 becomes its value with leading zeros to 15 digits ("file10" gives
// "file000000000000010"; "007" and "7" give the same piece). A run whose value needs more
// than 15 digits becomes fifteen nines, the last character of the key's order, its count of
// digits as ten digits, and the digits: it compares after every 15-digit piece whatever
// follows that, a longer number after a shorter one, and still before letters, where the
// digits stand.
QString getNaturalSortKey(const QString& text, KeyOrder order = KeyOrder::Collation);
// The same key written into `key` (another string than `text`), in its buffer where it fits.
void writeNaturalSortKey(const QString& text, QString& key, KeyOrder order = KeyOrder::Collation);

} // namespace kalvo
