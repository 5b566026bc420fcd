#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// Looks up a text of the active language file: section, key, and values for "%1", "%2" ...
using LanguageTextLookup = QString (*)(const QString& section, const QString& key, const QStringList& values);

// The language texts live above the platform, so the language module hands its look-up down
// here for the platform's own windows; until it has, every text is empty.
void setLanguageTextLookup(LanguageTextLookup lookup);
QString platformLanguageText(const QString& section, const QString& key, const QStringList& values = {});

} // namespace kalvo
