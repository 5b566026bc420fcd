#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

namespace kalvo::detail {

// The simple upper- and lower-case forms of a text, with a short way for ASCII texts.
QString upperForm(const QString& text);
QString lowerForm(const QString& text);

// The text a name structure becomes while the passes rewrite it, with its upper- and
// lower-case forms kept until it changes, so that the many tests for placeholders cost a
// search each rather than a case mapping each.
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
    // Every occurrence replaced in one sweep, found without regard to case (`placeholder`
    // given in lower case).
    void replaceNoCase(const QString& placeholder, const QString& value);
    // Searches with regard to case.
    bool containsExact(QStringView needle) { return mayHold(needle) && m_text.contains(needle); }
    // Every occurrence replaced in one sweep, found with regard to case.
    void replaceExact(const QString& placeholder, const QString& value);

private:
    // False when no "<" in the text is followed by the needle's second character in any of
    // the three forms, so that the search can be skipped; true otherwise.
    bool mayHold(QStringView needle);

    QString m_text;
    // Which characters stand behind a "<", one bit per class (see WorkingText.cpp).
    std::optional<quint32> m_afterOpening;
    std::optional<QString> m_upper;
    std::optional<QString> m_lower;
};

} // namespace kalvo::detail
