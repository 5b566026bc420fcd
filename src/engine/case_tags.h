#pragma once

#include <optional>

#include <QString>

namespace kalvo {

// A pair of case tags in a text: the start tag "<code>" at `start` (0-based), the end tag
// "</code>" ending just before `end`, and the text between them.
struct CaseTagMatch final {
    qsizetype start = 0;
    qsizetype end = 0;
    QString content;
};

// The first start tag of the code and the first end tag after it, both found without regard
// to case; nothing when either is missing. An end tag that stands before the first start
// tag pairs with nothing, so "</UC>a<UC>b" holds no pair.
std::optional<CaseTagMatch> findCaseTag(const QString& text, QStringView code);

// The text converted by a case code: "UC" upper case, "LC" lower case, "1C" the first
// character upper and the rest lower case (with the second one upper too after a leading
// "."), "WC" every word's first letter upper case and the rest lower, "SC" every character
// swapped. Simple case mappings only, so the length never changes. Other codes give the
// text unchanged.
QString convertCase(const QString& text, QStringView code);

// Replaces every pair of case tags, for the codes UC, LC, 1C, WC and SC in this order, by
// its converted content. Pairs nested in one of the same code, and further pairs, are taken
// by later rounds; lone tags stay. Each round removes two tags and keeps the content's
// length, so the text shrinks every round and the loop ends.
QString applyCaseTags(const QString& text);

} // namespace kalvo
