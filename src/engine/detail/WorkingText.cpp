#include "engine/detail/WorkingText.h"

#include "app/case_mapping.h"
#include "app/replace_text.h"

namespace kalvo::detail {

void WorkingText::set(QString text)
{
    m_text = std::move(text);
    m_upper.reset();
    m_lower.reset();
}

qsizetype WorkingText::indexOfUpper(QStringView needle, qsizetype from)
{
    if (!m_upper)
        m_upper = toUpperSimple(m_text);
    return m_upper->indexOf(needle, from);
}

bool WorkingText::containsNoCase(QStringView needle)
{
    if (!m_lower)
        m_lower = toLowerSimple(m_text);
    return m_lower->contains(needle);
}

void WorkingText::replaceNoCase(const QString& placeholder, const QString& value)
{
    // replaceText finds exactly what the lower-case form holds, so the test only saves work.
    if (containsNoCase(toLowerSimple(placeholder)))
        set(replaceText(m_text, placeholder, value, 1, ReplaceAll, 1));
}

void WorkingText::replaceExact(const QString& placeholder, const QString& value)
{
    if (m_text.contains(placeholder))
        set(replaceText(m_text, placeholder, value, 1, ReplaceAll, 0));
}

} // namespace kalvo::detail
