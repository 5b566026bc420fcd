/*
 * What an open dialog returns is turned into paths or into a walk over folders. The walk keeps its
 * pending folders on an explicit stack, filters the names of each folder it reads, and hands the
 * matches to the caller's callbacks, any of which may end it by its return value. The Power dialog
 * uses the same walk with settings prepared from its choice, and the caller adds the callbacks and
 * passes the tree's folder.
 */
#include "filelist/open_procedure.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

#include <QFile>

#include "app/folder_path.h"
#include "core/like_pattern.h"
#include "platform/folder_entries.h"

namespace kalvo {

// An entry "Images|*.png;*.jpg" shows as "Images (*.png;*.jpg)" and has the tag "*.png;*.jpg".
QList<OpenFilterItem> buildOpenFilterItems(const QString& filterAllText, const QStringList& storedFilters)
{
    QList<OpenFilterItem> items {{filterAllText, QStringLiteral("*.*")}};
    for (const QString& entry : storedFilters) {
        const qsizetype bar = entry.indexOf(u'|');
        if (entry.isEmpty() || bar < 0)
            break;
        QString text = entry;
        text.replace(u'|', QStringLiteral(" ("));
        items.append({text + u')', entry.mid(bar + 1)});
    }
    return items;
}

// With one part or none there is no folder to join, so the parts are returned unchanged.
QStringList openResultPaths(const OpenResult& result)
{
    if (result.parts.size() <= 1)
        return result.parts;
    QStringList paths;
    const QString folder = addBackslash(result.parts.front());
    for (qsizetype i = 1; i < result.parts.size(); ++i)
        paths.append(folder + result.parts[i]);
    return paths;
}

QString allFilesFolder(const QString& firstPart, const QString& marker, const QString& dialogFolder)
{
    // Searching for an empty marker would match at position 0 and cut the whole path away, so it
    // counts as not found.
    const qsizetype at = marker.isEmpty() ? -1 : firstPart.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return addBackslash(dialogFolder);
    return addBackslash(firstPart.left(at));
}

namespace {

// Takes the matching files of one folder; false when stopped.
bool takeFiles(const QString& folder, const QStringList& files, const OpenWalk& walk)
{
    // When addFiles is set, addFile is never called. A folder without matches makes no call, and
    // cancelled is polled once after the batch instead of after each file.
    if (walk.addFiles) {
        QStringList taken;
        for (const QString& name : files) {
            if (matchesPatternList(name, walk.patterns) && (walk.showHiddenFiles || !name.startsWith(u'.')))
                taken.append(name);
        }
        if (!taken.isEmpty() && !walk.addFiles(folder, taken))
            return false;
        return !(walk.cancelled && walk.cancelled());
    }
    for (const QString& name : files) {
        if (!matchesPatternList(name, walk.patterns))
            continue;
        if (walk.showHiddenFiles || !name.startsWith(u'.')) {
            if (walk.addFile && !walk.addFile(folder + name))
                return false;
        }
        // This poll also follows a matching file that was passed over as hidden.
        if (walk.cancelled && walk.cancelled())
            return false;
    }
    return true;
}

} // namespace

namespace {

// The device of a folder, 0 when it cannot be read.
std::uint64_t deviceOnDisk(const QString& folder)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

bool walkOpenFolder(const QString& folder, const OpenWalk& walk)
{
    const auto deviceOf = walk.deviceOf ? walk.deviceOf : deviceOnDisk;
    // The device is taken once from the starting folder; each folder popped later is compared with
    // it.
    const std::uint64_t volume = walk.stayOnVolume ? deviceOf(folder) : 0;
    const EntryOrder order = walk.reverseSubfolders ? EntryOrder::AsListed : EntryOrder::ByName;
    // A stack walks depth first: the folder on top is the next one.
    std::vector<QString> pending {addBackslash(folder)};
    bool first = true;
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        // The hook runs before the poll, so a cancel that arrives while the caller yields stops
        // the walk before this folder is read.
        if (walk.folderReached)
            walk.folderReached();
        if (walk.cancelled && walk.cancelled())
            return false;
        // Skipping a folder here drops its whole subtree, since its sub-folders are never pushed,
        // but the other pending folders are still walked.
        if (isPseudoFileSystemFolder(current) || (walk.stayOnVolume && deviceOf(current) != volume))
            continue;
        const FolderEntries entries = readFolderEntries(current, order);
        // When the first folder's files are not wanted, it is still read for its sub-folders.
        if ((!first || walk.includeFirstFolder) && !takeFiles(current, entries.files, walk))
            return false;
        first = false;
        if (!walk.withSubfolders)
            break;
        QStringList folders = entries.folders;
        if (walk.skipHiddenFolders)
            folders.removeIf([](const QString& name) { return name.startsWith(u'.'); });
        // The last folder pushed is walked first. For a, b, c by name, pushing c, b, a makes a
        // come off first, and its subtree is finished before b. Without this step the listing
        // order comes out reversed, which is what reverseSubfolders asks for.
        if (!walk.reverseSubfolders)
            std::reverse(folders.begin(), folders.end());
        for (const QString& name : std::as_const(folders))
            pending.push_back(current + name + u'/');
    }
    return true;
}

OpenWalk powerTreeWalk(const PowerOpenChoice& choice, const PowerOpenChoice::Tree& tree, bool showHiddenFiles)
{
    OpenWalk walk;
    walk.patterns = choice.patterns;
    walk.showHiddenFiles = showHiddenFiles;
    // One choice governs both hidden files and hidden folders, so a hidden folder's visible files
    // are not taken either.
    walk.skipHiddenFolders = !showHiddenFiles;
    walk.withSubfolders = true;
    walk.reverseSubfolders = false;
    walk.includeFirstFolder = tree.includeFirstFolder;
    walk.stayOnVolume = tree.stayOnVolume;
    return walk;
}

} // namespace kalvo
