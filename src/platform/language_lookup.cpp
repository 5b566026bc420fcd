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

} // namespace kalvo
