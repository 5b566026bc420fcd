#include "engine/detail/WorkingText.h"

#include <algorithm>

#include "core/case_mapping.h"

namespace kalvo::detail {

namespace {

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

// One unit of the simple upper- or lower-case form of a text. A case mapping keeps a
// character within its plane, so a unit of a surrogate pair stays a surrogate in either form
// and never equals a unit of a placeholder; every other unit maps alone.
char16_t upperUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? char16_t(unit ^ 0x20) : unit;
    return QChar::isSurrogate(unit) ? unit : char16_t(toUpperSimple(char32_t(unit)));
}

char16_t lowerUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit ^ 0x20) : unit;
    return QChar::isSurrogate(unit) ? unit : char16_t(toLowerSimple(char32_t(unit)));
}

// The first place at or after `from` where the text, mapped unit by unit, holds the needle.
template<typename Map> qsizetype findMapped(QStringView text, QStringView needle, qsizetype from, Map map)
{
    if (needle.isEmpty())
        return -1;
    for (qsizetype at = std::max<qsizetype>(from, 0); at + needle.size() <= text.size(); ++at) {
        if (needle.front() == u'<') {
            at = text.indexOf(u'<', at);
            if (at < 0 || at + needle.size() > text.size())
                return -1;
        }
        qsizetype i = 0;
        while (i < needle.size() && map(text[at + i].unicode()) == needle[i].unicode())
            ++i;
        if (i == needle.size())
            return at;
    }
    return -1;
}

} // namespace

qsizetype indexOfUpperIn(QStringView text, QStringView upperNeedle, qsizetype from)
{
    return findMapped(text, upperNeedle, from, upperUnit);
}

void WorkingText::set(QString text)
{
    m_text = std::move(text);
    m_afterOpening.reset();
}

qsizetype WorkingText::find(QStringView text, QStringView needle, qsizetype from, Fold fold)
{
    switch (fold) {
    case Fold::Upper:
        return findMapped(text, needle, from, upperUnit);
    case Fold::Lower:
        return findMapped(text, needle, from, lowerUnit);
    case Fold::None:
        break;
    }
    return text.indexOf(needle, from);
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
            // An ASCII letter's bit stands for both its cases already.
            mask |= c < 0x80 ? classBit(c)
                             : classBit(c) | classBit(toUpperSimple(c)) | classBit(toLowerSimple(c));
        }
        m_afterOpening = mask;
    }
    return (*m_afterOpening & classBit(needle[1].unicode())) != 0;
}

qsizetype WorkingText::indexOfUpper(QStringView needle, qsizetype from)
{
    return mayHold(needle) ? find(m_text, needle, from, Fold::Upper) : -1;
}

bool WorkingText::containsNoCase(QStringView lowerNeedle)
{
    return mayHold(lowerNeedle) && find(m_text, lowerNeedle, 0, Fold::Lower) >= 0;
}

bool WorkingText::containsExact(QStringView needle)
{
    return mayHold(needle) && find(m_text, needle, 0, Fold::None) >= 0;
}

void WorkingText::replace(QStringView needle, const QString& value, Fold fold)
{
    if (needle.isEmpty() || !mayHold(needle))
        return;
    qsizetype at = find(m_text, needle, 0, fold);
    if (at < 0)
        return;
    const QStringView text(m_text);
    QString result;
    result.reserve(text.size() + value.size() - needle.size());
    qsizetype copied = 0;
    for (; at >= 0; at = find(text, needle, at + needle.size(), fold)) {
        result.append(text.sliced(copied, at - copied));
        result.append(value);
        copied = at + needle.size();
    }
    result.append(text.sliced(copied));
    set(std::move(result));
}

void WorkingText::replaceNoCase(QStringView placeholder, const QString& value)
{
    replace(placeholder, value, Fold::Lower);
}

void WorkingText::replaceExact(QStringView placeholder, const QString& value)
{
    replace(placeholder, value, Fold::None);
}

} // namespace kalvo::detail
