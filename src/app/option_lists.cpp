/*
 * Converts between stored text and the lists behind the options: language files become entries
 * with one of them chosen, and "name|patterns" strings become filters and back. The language
 * entries are read from their files at each call, while the filter functions work on their
 * arguments alone.
 */
#include "app/option_lists.h"

#include <QFileInfo>

#include "app/language.h"
#include "app/settings_store.h"
#include "core/text_helpers.h"

namespace kalvo {

QList<LanguageEntry> languageEntries(const QString& folder)
{
    QList<LanguageEntry> entries;
    for (const QString& path : listLanguageFiles(folder)) {
        LanguageEntry entry;
        entry.name = trimBlanks(readIniString(QStringLiteral("Main"), QStringLiteral("lngname"), path));
        entry.fileName = QFileInfo(path).fileName();
        // A negative number is raised to 0, the value for no picture.
        entry.icon = std::max(0, readIniLong(QStringLiteral("Main"), QStringLiteral("lngicon"), path));
        entry.locale = readIniString(QStringLiteral("Main"), QStringLiteral("locale"), path);
        entries.append(entry);
    }
    return entries;
}

int languageEntryToSelect(
    const QList<LanguageEntry>& entries, const QString& storedName, const QLocale& desktop)
{
    if (entries.isEmpty())
        return -1;
    int chosen = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].name == storedName)
            chosen = i;
    }
    if (chosen >= 0)
        return chosen;
    QStringList locales;
    for (const LanguageEntry& entry : entries)
        locales.append(entry.locale);
    // No match gives -1, which becomes 0; that index is valid because an empty list has already
    // returned.
    return int(std::max<qsizetype>(desktopLanguageIndex(locales, desktop), 0));
}

QList<NamedFilter> namedFilters(const QStringList& storedEntries)
{
    QList<NamedFilter> filters;
    for (const QString& entry : storedEntries) {
        const qsizetype bar = entry.indexOf(u'|');
        // The first entry without a bar ends the list, so "A|*.a", "", "B|*.b" yields only the
        // filter A.
        if (bar < 0)
            break;
        filters.append({entry.left(bar), entry.mid(bar + 1)});
    }
    return filters;
}

QStringList storedFilterEntries(const QList<NamedFilter>& filters)
{
    QStringList entries;
    for (const NamedFilter& filter : filters)
        entries.append(filter.name + u'|' + filter.patterns);
    return entries;
}

bool isStorableFilterText(const QString& text)
{
    return !text.contains(u'|');
}

QStringList filterPatternList(const QString& patterns)
{
    QStringList list;
    // Empty parts are kept: "*.a;;*.b" gives three items, and an empty text gives one.
    for (const QString& piece : patterns.split(u';'))
        list.append(trimBlanks(piece));
    return list;
}

} // namespace kalvo
