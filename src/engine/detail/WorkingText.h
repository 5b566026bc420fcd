#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

namespace kalvo::detail {

// The first place at or after `from` where the upper-case form of `text` holds `upperNeedle`,
// found without building that form; -1 when there is none. A placeholder begins with "<",
// which no other character's case form is, so only the few "<" of a name are looked at.
qsizetype indexOfUpperIn(QStringView text, QStringView upperNeedle, qsizetype from = 0);

// The text a name structure becomes while the passes rewrite it. The many tests for
// placeholders compare each "<" of the text with the placeholder, character by character in
// the case form the placeholder is written in, so no case form of the whole text is built.
class WorkingText final {
public:
    explicit WorkingText(QString text)
        : m_text(std::move(text))
    { }

    const QString& text() const { return m_text; }
    void set(QString text);

    // Searches compared upper-cased (`needle` given in upper case).
    qsizetype indexOfUpper(QStringView needle, qsizetype from = 0);
    bool containsUpper(QStringView needle) { return indexOfUpper(needle) >= 0; }
    // Searches without regard to case, as replaceText compares (`needle` in lower case).
    bool containsNoCase(QStringView lowerNeedle);
    // Searches with regard to case.
    bool containsExact(QStringView needle);
    // Every occurrence replaced in one sweep from the start, the search going on behind each
    // one, as replaceText does; found without regard to case (`placeholder` given in lower
    // case).
    void replaceNoCase(QStringView placeholder, const QString& value);
    // The same, found with regard to case.
    void replaceExact(QStringView placeholder, const QString& value);

private:
    enum class Fold { Upper, Lower, None };

    static qsizetype find(QStringView text, QStringView needle, qsizetype from, Fold fold);
    void replace(QStringView needle, const QString& value, Fold fold);
    // False when no "<" in the text is followed by the needle's second character in any of
    // the three forms, so that the search can be skipped; true otherwise.
    bool mayHold(QStringView needle);

    QString m_text;
    // Which characters stand behind a "<", one bit per class (see WorkingText.cpp).
    std::optional<quint32> m_afterOpening;
};

} // namespace kalvo::detail
