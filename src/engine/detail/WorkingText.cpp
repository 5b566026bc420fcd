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
}

qsizetype WorkingText::indexOfUpper(QStringView needle, qsizetype from)
{
    if (!m_upper)
        m_upper = upperForm(m_text);
    return m_upper->indexOf(needle, from);
}

bool WorkingText::containsNoCase(QStringView lowerNeedle)
{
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
    if (m_text.contains(placeholder))
        set(replaceText(m_text, placeholder, value, 1, ReplaceAll, 0));
}

} // namespace kalvo::detail
