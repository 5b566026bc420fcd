#include "engine/detail/WorkingText.h"

#include "app/case_mapping.h"
#include "app/replace_text.h"

namespace kalvo::detail {

namespace {

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString asciiShifted(const QString& text, char16_t from, char16_t to)
{
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() >= from && c.unicode() <= to)
            c = QChar(c.unicode() ^ 0x20);
    }
    return result;
}

// The class bit of a character: A-Z (either case) 0-25, "." 26, "/" 27, a digit 28,
// anything else 29.
quint32 classBit(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return 1u << (c - U'a');
    if (c >= U'A' && c <= U'Z')
        return 1u << (c - U'A');
    if (c == U'.')
        return 1u << 26;
    if (c == U'/')
        return 1u << 27;
    if (c >= U'0' && c <= U'9')
        return 1u << 28;
    return 1u << 29;
}

} // namespace

QString upperForm(const QString& text)
{
    return isAscii(text) ? asciiShifted(text, u'a', u'z') : toUpperSimple(text);
}

QString lowerForm(const QString& text)
{
    return isAscii(text) ? asciiShifted(text, u'A', u'Z') : toLowerSimple(text);
}

void WorkingText::set(QString text)
{
    m_text = std::move(text);
    m_upper.reset();
    m_lower.reset();
    m_afterOpening.reset();
}

bool WorkingText::mayHold(QStringView needle)
{
    if (needle.size() < 2 || needle[0] != u'<')
        return true;
    if (!m_afterOpening) {
        // "<" is its own case form and no other character's, so a match in any form stands
        // where the text has "<"; the character after it counts in all its forms.
        quint32 mask = 0;
        for (qsizetype at = m_text.indexOf(u'<'); at >= 0 && at + 1 < m_text.size();
             at = m_text.indexOf(u'<', at + 1)) {
            const char32_t c = m_text[at + 1].unicode();
            mask |= classBit(c) | classBit(toUpperSimple(c)) | classBit(toLowerSimple(c));
        }
        m_afterOpening = mask;
    }
    return (*m_afterOpening & classBit(needle[1].unicode())) != 0;
}

qsizetype WorkingText::indexOfUpper(QStringView needle, qsizetype from)
{
    if (!mayHold(needle))
        return -1;
    if (!m_upper)
        m_upper = upperForm(m_text);
    return m_upper->indexOf(needle, from);
}

bool WorkingText::containsNoCase(QStringView lowerNeedle)
{
    if (!mayHold(lowerNeedle))
        return false;
    if (!m_lower)
        m_lower = lowerForm(m_text);
    return m_lower->contains(lowerNeedle);
}

void WorkingText::replaceNoCase(const QString& placeholder, const QString& value)
{
    // replaceText finds exactly what the lower-case form holds, so the test only saves work.
    if (containsNoCase(placeholder))
        set(replaceText(m_text, placeholder, value, 1, ReplaceAll, 1));
}

void WorkingText::replaceExact(const QString& placeholder, const QString& value)
{
    if (containsExact(placeholder))
        set(replaceText(m_text, placeholder, value, 1, ReplaceAll, 0));
}

} // namespace kalvo::detail
