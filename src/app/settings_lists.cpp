// The numbered lists and the list-export sections of the settings catalogue.

#include "app/AppState.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"

namespace kalvo::Settings {

namespace {

QString entryKey(int number)
{
    return u'f' + QString::number(number);
}

// Entries "f1", "f2", ... up to the first one that `ends` the list.
template<typename EndsList> QStringList readList(const QString& section, EndsList ends)
{
    QStringList entries;
    // A missing key reads as "", so the loop ends at the first number not in the file; a key
    // holding the removal marker reads as "" too and ends the list in the same way.
    for (int n = 1;; ++n) {
        QString value = readIniString(section, entryKey(n), appState().strSettingsFile);
        if (value.isEmpty() || ends(value))
            return entries;
        entries.append(std::move(value));
    }
}

QStringList readList(const QString& section)
{
    return readList(section, [](const QString&) { return false; });
}

// The number moves on only after an entry is written, so a skipped blank leaves no gap: "a", " ",
// "b" become f1=a, f2=b and an empty f3.
Result<void> writeList(const QString& section, const QStringList& entries)
{
    const QString& file = appState().strSettingsFile;
    int number = 1;
    for (const QString& entry : entries) {
        if (entry.trimmed().isEmpty())
            continue;
        // A failure returns before the closing empty value is written: entries stored so far stay,
        // and older ones behind them are still read.
        if (auto written = writeIniValue(section, entryKey(number), entry, file); !written)
            return written;
        ++number;
    }
    // Only one key is emptied. When five entries shrink to two, f3 becomes empty while f4 and f5
    // stay in the file, out of reach of readList; a later list of three fills f3 and so must empty
    // f4 in turn.
    return writeIniValue(section, entryKey(number), QString(), file);
}

} // namespace

QStringList openFilters()
{
    return readList(QStringLiteral("Filter"), [](const QString& value) { return !value.contains(u'|'); });
}

Result<void> setOpenFilters(const QStringList& filters)
{
    // Each filter needs its "|": one without it is still written, but openFilters stops there and
    // loses those after it.
    return writeList(QStringLiteral("Filter"), filters);
}

QList<PowerFilter> powerFilters()
{
    QList<PowerFilter> filters;
    // "1*.jpg" gives a checked "*.jpg"; any first character other than "1" means unchecked and is
    // dropped from the mask.
    for (const QString& entry : readList(QStringLiteral("PowerFilter")))
        filters.append(PowerFilter {entry.startsWith(u'1'), entry.mid(1)});
    return filters;
}

Result<void> setPowerFilters(const QList<PowerFilter>& filters)
{
    QStringList entries;
    // The leading mark keeps an entry from being blank, so a filter with an empty mask is stored
    // as "0" or "1" and does not end the list.
    for (const PowerFilter& filter : filters)
        entries.append(QString::number(boolToCheckValue(filter.checked)) + filter.mask);
    return writeList(QStringLiteral("PowerFilter"), entries);
}

QStringList dateTimeFormats()
{
    return readList(QStringLiteral("DTFormats"));
}

Result<void> setDateTimeFormats(const QStringList& formats)
{
    return writeList(QStringLiteral("DTFormats"), formats);
}

QString exportSection(ExportKind kind)
{
    switch (kind) {
    case ExportKind::Mp3List:
        return QStringLiteral("frmMP3List");
    case ExportKind::ExifList:
        return QStringLiteral("frmEXIFList");
    case ExportKind::FileList:
        break;
    }
    return QStringLiteral("frmFileList");
}

QString exportLastPath(ExportKind kind)
{
    const QString path
        = readIniString(exportSection(kind), QStringLiteral("lastPath"), appState().strSettingsFile);
    return path.isEmpty() ? QStringLiteral("Kalvo_Output.csv") : path;
}

Result<void> setExportLastPath(ExportKind kind, const QString& path)
{
    return writeIniValue(exportSection(kind), QStringLiteral("lastPath"), path, appState().strSettingsFile);
}

QStringList exportElementOrder(ExportKind kind)
{
    const QString order
        = readIniString(exportSection(kind), QStringLiteral("ElementOrder"), appState().strSettingsFile);
    // Splitting an empty string would give a list with one empty key instead of an empty list.
    return order.isEmpty() ? QStringList() : order.split(u'|');
}

Result<void> setExportElementOrder(ExportKind kind, const QStringList& keys)
{
    return writeIniValue(
        exportSection(kind), QStringLiteral("ElementOrder"), keys.join(u'|'), appState().strSettingsFile);
}

QString exportElementChecked(ExportKind kind)
{
    return readIniString(exportSection(kind), QStringLiteral("ElementChecked"), appState().strSettingsFile);
}

Result<void> setExportElementChecked(ExportKind kind, const QList<bool>& checked)
{
    // Checked, unchecked, checked gives "101"; the marks carry no keys, so they fit only the
    // element order they were made for.
    QString marks;
    for (bool on : checked)
        marks += QString::number(boolToCheckValue(on));
    return writeIniValue(
        exportSection(kind), QStringLiteral("ElementChecked"), marks, appState().strSettingsFile);
}

} // namespace kalvo::Settings
