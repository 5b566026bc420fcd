#include "tools/folder_scan.h"

#include <algorithm>

#include <QFile>

#include "app/language.h"
#include "app/like_pattern.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/folder_file_reads.h"

namespace kalvo {

bool FileCollection::add(const QString& key, const ScannedFile& file)
{
    // One look-up: a new key's slot comes in as 0, so positions are kept one up.
    qsizetype& slot = m_positions[key];
    if (slot != 0)
        return false;
    m_entries.push_back(Entry {key, file});
    slot = count();
    return true;
}

qsizetype FileCollection::indexOf(const QString& key) const
{
    return m_positions.value(key, 0) - 1;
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

// How many files are stamped in one batch, and so taken between two progress texts.
constexpr qsizetype ProgressFiles = 1024;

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

// Whether the list holds "*.*", which takes every name without a look at each.
bool takesEveryName(const QString& patterns)
{
    if (patterns.isEmpty())
        return false;
    const auto parts = QStringView(patterns).split(u';');
    return std::any_of(parts.begin(), parts.end(), [](QStringView part) { return part == u"*.*"; });
}

// The name as the file system spells it; ASCII, which most names are, without the detour
// through the locale's encoder.
QByteArray nativeName(const QString& name)
{
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? name.toLatin1() : QFile::encodeName(name);
}

// Takes the named files of one folder into the collection, their stamps read in batches
// relative to the folder, and hands on the progress after each batch that took a file.
void takeFiles(FileCollection& dictionary, const QueuedFolder& folder, const QStringList& names,
    const std::function<void()>& taken)
{
    std::vector<FolderFileRead> batch;
    batch.reserve(std::size_t(std::min(names.size(), ProgressFiles)));
    for (qsizetype from = 0; from < names.size(); from += ProgressFiles) {
        const qsizetype to = std::min(names.size(), from + ProgressFiles);
        batch.clear();
        for (qsizetype i = from; i < to; ++i)
            batch.emplace_back().name = nativeName(names[i]);
        // A folder that vanished since its listing gives nothing.
        if (!readFolderFiles(folder.path, batch))
            return;
        const qsizetype before = dictionary.count();
        for (qsizetype i = from; i < to; ++i) {
            // A file that vanished since the listing, or is no regular file now, is passed over.
            const std::optional<FileStamps>& stamps = batch[std::size_t(i - from)].stamps;
            if (!stamps)
                continue;
            QString key;
            key.reserve(folder.relative.size() + names[i].size());
            key.append(folder.relative).append(names[i]);
            dictionary.add(key, ScannedFile {stamps->size, stamps->modification});
        }
        if (dictionary.count() != before && taken)
            taken();
    }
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
    const bool everyName = takesEveryName(patterns);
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
        FolderEntries entries = readFolderEntries(folder.path, EntryOrder::ByName);
        if (!everyName)
            entries.files.removeIf(
                [&patterns](const QString& name) { return !matchesFilter(name, patterns); });
        std::function<void()> taken;
        if (hooks.status)
            taken = [&] {
                hooks.status(progressText(progressTemplate, dictionary.count(), qsizetype(position) + 1));
            };
        takeFiles(dictionary, folder, entries.files, taken);
        if (includeSubFolders) {
            for (const QString& name : entries.folders)
                queue.push_back({folder.path + name + u'/', folder.relative + name + u'/'});
        }
        if (hooks.folderDone)
            hooks.folderDone();
    }
}

} // namespace kalvo
