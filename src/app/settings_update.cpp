#include "app/settings_update.h"

#include <algorithm>

#include <QFile>
#include <QStringList>

#include "app/AppState.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

// The update file's own names; it is placed by an installation, never written here.
constexpr auto UpdateFileName = "update.zqp";
constexpr auto MainSection = "Main";
constexpr auto VersionKey = "Version";

// The fields of the list entries "<prefix>1", "<prefix>2", ... of a section of the update
// file, up to the first missing or empty entry. Entries with fewer fields than `fields`,
// or with an empty field among them, are malformed and left out.
QList<QStringList> readEntries(
    const QString& updateFile, const QString& section, const QString& prefix, qsizetype fields)
{
    QList<QStringList> entries;
    for (int n = 1;; ++n) {
        const QString value = readIniString(section, prefix + QString::number(n), updateFile);
        if (value.isEmpty())
            break;
        QStringList parts = value.split(u'|');
        if (parts.size() < fields)
            continue;
        parts = parts.first(fields);
        // Only the value of an [Add] entry, its last field, may be empty.
        const qsizetype names = section == u"Add" ? fields - 1 : fields;
        if (std::any_of(parts.cbegin(), parts.cbegin() + names,
                [](const QString& p) { return p.trimmed().isEmpty(); }))
            continue;
        entries.append(parts);
    }
    return entries;
}

// Each entry stands alone: one that the settings file refuses is left out and the others
// are still made. A settings file that refuses writes is told when the main window closes.
void applyEntries(const QString& updateFile, const QString& settingsFile)
{
    for (const QStringList& add : readEntries(updateFile, QStringLiteral("Add"), QStringLiteral("A"), 3)) {
        if (readIniString(add[0], add[1], settingsFile).isEmpty())
            static_cast<void>(writeIniValue(add[0], add[1], add[2], settingsFile));
    }
    for (const QStringList& copy : readEntries(updateFile, QStringLiteral("Copy"), QStringLiteral("C"), 4)) {
        // Moving a key onto itself would mark the only copy of its value for removal.
        const bool sameKey = copy[0].trimmed().compare(copy[2].trimmed(), Qt::CaseInsensitive) == 0
            && copy[1].trimmed().compare(copy[3].trimmed(), Qt::CaseInsensitive) == 0;
        const QString value = readIniString(copy[0], copy[1], settingsFile);
        if (sameKey || value.isEmpty())
            continue;
        // The source is marked only once its value has safely reached the target.
        if (writeIniValue(copy[2], copy[3], value, settingsFile))
            static_cast<void>(writeIniValue(copy[0], copy[1], DeleteMarker.toString(), settingsFile));
    }
    for (const QStringList& del : readEntries(updateFile, QStringLiteral("Del"), QStringLiteral("D"), 2))
        static_cast<void>(writeIniValue(del[0], del[1], DeleteMarker.toString(), settingsFile));
}

} // namespace

void applySettingsUpdate()
{
    const QString updateFile = appState().strAppPath + QLatin1String(UpdateFileName);
    if (!fileExists(updateFile))
        return;
    const QString settingsFile = appState().strSettingsFile;
    const QString version = readIniString(QLatin1String(MainSection), QLatin1String(VersionKey), updateFile);
    if (version != Settings::settingsVersion()) {
        applyEntries(updateFile, settingsFile);
        // A version mark that is not stored lets the entries be applied once more, and each
        // comes to the same result a second time.
        static_cast<void>(Settings::setSettingsVersion(version));
    }
    // A file that refuses the tidying keeps its marked keys, which read as missing.
    static_cast<void>(compactIniFile(settingsFile));
    // A write-protected program folder keeps the file; the equal versions then keep it
    // from being applied again.
    QFile::remove(updateFile);
}

} // namespace kalvo
