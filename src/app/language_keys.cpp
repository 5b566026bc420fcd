/*
 * Turns a control's tag and name into the section and key of its language text, and finds texts by
 * trying keys in a fixed order. The key functions only split strings. The look-up functions go
 * through getLngText, where a missing text and an empty one look alike, so an empty result is what
 * moves them to the next candidate or ends a list.
 */
#include "app/language_keys.h"

#include "app/language.h"

namespace kalvo {

LanguageKey languageKeyOf(
    const QString& tag, const QString& controlName, const QString& windowSection, bool commandButton)
{
    if (tag.isEmpty())
        return {commandButton ? QStringLiteral("Buttons") : windowSection, controlName};
    const qsizetype bar = tag.indexOf(u'|');
    if (bar >= 0)
        return {tag.mid(bar + 1), tag.left(bar)};
    // The bar is tested before this prefix, so a tag such as "frmA|B" means key "frmA" in section
    // "B".
    if (tag.startsWith(u"frm", Qt::CaseInsensitive))
        return {tag, controlName};
    return {windowSection, tag};
}

LanguageKey columnHeaderKey(const QString& tag, const QString& windowSection)
{
    const qsizetype bar = tag.indexOf(u'|');
    if (bar >= 0)
        return {tag.mid(bar + 1), tag.left(bar)};
    return {windowSection, tag};
}

QString withoutAccessKeys(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // The character after a "&" is copied without being examined: "&File" gives "File", "A&&B"
    // gives "A&B", and a lone "&" at the end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" is a written "&"; a single "&" only marks the access key.
        if (text[i] == u'&' && ++i >= text.size())
            break;
        result += text[i];
    }
    return result;
}

QString toolbarButtonToolTip(
    const QString& windowSection, const QString& toolbarName, const QString& buttonKey)
{
    const LanguageKey candidates[] = {
        {windowSection, buttonKey},
        {windowSection, toolbarName + buttonKey},
        {windowSection, QStringLiteral("mnu") + buttonKey},
        {QStringLiteral("Buttons"), buttonKey},
    };
    for (const LanguageKey& candidate : candidates) {
        const QString text = getLngText(candidate.section, candidate.key);
        if (!text.isEmpty())
            return withoutAccessKeys(text);
    }
    return {};
}

QString dropDownItemText(const QString& windowSection, const QString& toolbarName, const QString& itemKey)
{
    const QString text = getLngText(windowSection, toolbarName + itemKey);
    return text.isEmpty() ? getLngText(windowSection, QStringLiteral("mnu") + itemKey) : text;
}

QStringList languageListItems(const QString& section, const QString& key)
{
    QStringList items;
    for (int n = 1;; ++n) {
        QString text = getLngText(section, key + u'-' + QString::number(n));
        if (text.isEmpty())
            return items;
        items.append(std::move(text));
    }
}

} // namespace kalvo
