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

// A sentence the platform writes itself (a reason a file could not be read, written, moved or
// saved): the active language's text of `key` in [FileMessages], or `english` where no
// language file is active or the file lacks the key, placeholders "%1", "%2" ... filled.
QString platformMessage(const QString& key, const QString& english, const QStringList& values = {});

} // namespace kalvo
