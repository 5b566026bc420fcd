#include "platform/language_lookup.h"

namespace kalvo {

namespace {

LanguageTextLookup& languageLookup()
{
    static LanguageTextLookup lookup = nullptr;
    return lookup;
}

} // namespace

void setLanguageTextLookup(LanguageTextLookup lookup)
{
    languageLookup() = lookup;
}

QString platformLanguageText(const QString& section, const QString& key, const QStringList& values)
{
    const LanguageTextLookup lookup = languageLookup();
    return lookup ? lookup(section, key, values) : QString();
}

QString platformMessage(const QString& key, const QString& english, const QStringList& values)
{
    const QString text = platformLanguageText(QStringLiteral("FileMessages"), key, values);
    if (!text.isEmpty())
        return text;
    QString filled = english;
    for (qsizetype n = 0; n < values.size(); ++n)
        filled.replace(u'%' + QString::number(n + 1), values[n]);
    return filled;
}

} // namespace kalvo
