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
    // Reading the language file can itself fail and build a reason (the file replaced by a
    // pipe); looking that reason up in the same file again would never end.
    static thread_local bool lookingUp = false;
    if (!lookingUp) {
        lookingUp = true;
        const QString text = platformLanguageText(QStringLiteral("FileMessages"), key, values);
        lookingUp = false;
        if (!text.isEmpty())
            return text;
    }
    QString filled = english;
    for (qsizetype n = 0; n < values.size(); ++n)
        filled.replace(u'%' + QString::number(n + 1), values[n]);
    return filled;
}

} // namespace kalvo
