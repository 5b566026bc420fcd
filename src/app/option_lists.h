#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kalvo {

// One language file as the options dialog lists it.
struct LanguageEntry final {
    // [Main] "lngname" of the file.
    QString name;
    // The file name alone, in the program folder.
    QString fileName;
    // [Main] "lngicon": the number of the flag picture, 0 for none.
    int icon = 0;
    // [Main] "locale": the locale the language is written for, such as "en_US".
    QString locale;
};

// The language files of the folder in their listing order.
QList<LanguageEntry> languageEntries(const QString& folder);
// The entry to choose for the stored language name: the last one whose name equals it
// exactly, else the one of the desktop's locale, else the first; -1 for an empty list.
int languageEntryToSelect(const QList<LanguageEntry>& entries, const QString& storedName,
    const QLocale& desktop = QLocale::system());

// A named filter of the standard open dialog.
struct NamedFilter final {
    QString name;
    // Patterns separated by ";".
    QString patterns;
    bool operator==(const NamedFilter&) const = default;
};

// The filters of the stored "name|patterns" entries, split at the first "|".
QList<NamedFilter> namedFilters(const QStringList& storedEntries);
QStringList storedFilterEntries(const QList<NamedFilter>& filters);
// A stored entry splits at its first "|", so neither a name nor a pattern may hold one.
bool isStorableFilterText(const QString& text);
// The patterns of a filter as the editor lists them: split at ";", blanks trimmed.
QStringList filterPatternList(const QString& patterns);

} // namespace kalvo
