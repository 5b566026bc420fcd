#include "tools/folder_scan.h"

#include "app/language.h"
#include "app/like_pattern.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"

namespace kalvo {

bool FileCollection::add(const QString& key, const ScannedFile& file)
{
    if (m_positions.contains(key))
        return false;
    m_positions.insert(key, count());
    m_entries.push_back(Entry {key, file});
    return true;
}

qsizetype FileCollection::indexOf(const QString& key) const
{
    return m_positions.value(key, -1);
}

void FileCollection::clear()
{
    m_entries.clear();
    m_positions.clear();
}

bool matchesFilter(const QString& fileName, const QString& patterns)
{
    if (patterns.isEmpty())
        return false;
    for (const QStringView pattern : QStringView(patterns).split(u';')) {
        if (pattern == u"*.*" || matchesLikePattern(fileName, pattern))
            return true;
    }
    return false;
}

namespace {

// A folder of the walk: where it is, and its path relative to the root with a trailing "/"
// ("" for the root), from which the keys of its files are made.
struct QueuedFolder final {
    QString path;
    QString relative;
};

QString progressText(const QString& progressTemplate, qsizetype files, qsizetype folder)
{
    QString text = progressTemplate;
    text.replace(QStringLiteral("%1"), QString::number(files));
    return text.replace(QStringLiteral("%2"), QString::number(folder));
}

} // namespace

void createFileCollection(FileCollection& dictionary, const QString& rootFolder, bool includeSubFolders,
    const QString& patterns, const FolderScanHooks& hooks)
{
    dictionary.clear();
    if (rootFolder.isEmpty() || !folderExists(rootFolder))
        return;
    const QString progressTemplate
        = hooks.status ? getLngText(QStringLiteral("Messages"), QStringLiteral("msgStat08")) : QString();
    // Keys are built from the folders' relative paths rather than cut out of full paths,
    // so no spelling of the root can change what a key says.
    QString root = rootFolder;
    if (!root.endsWith(u'/'))
        root += u'/';
    std::vector<QueuedFolder> queue {{root, QString()}};
    for (std::size_t position = 0; position < queue.size(); ++position) {
        // Taken by value: appending to the queue may move its elements.
        const QueuedFolder folder = queue[position];
        if (isPseudoFileSystemFolder(folder.path))
            continue;
        const FolderEntries entries = readFolderEntries(folder.path, EntryOrder::ByName);
        for (const QString& name : entries.files) {
            if (!matchesFilter(name, patterns))
                continue;
            // A file that vanished since the listing, or is no regular file now, is passed over.
            const auto stamps = readFileStamps(folder.path + name);
            if (!stamps)
                continue;
            dictionary.add(folder.relative + name, ScannedFile {stamps->size, stamps->modification});
            if (hooks.status)
                hooks.status(progressText(progressTemplate, dictionary.count(), qsizetype(position) + 1));
        }
        if (includeSubFolders) {
            for (const QString& name : entries.folders)
                queue.push_back({folder.path + name + u'/', folder.relative + name + u'/'});
        }
        if (hooks.folderDone)
            hooks.folderDone();
    }
}

} // namespace kalvo
