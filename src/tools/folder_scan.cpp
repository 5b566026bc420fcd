#include "tools/folder_scan.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <QFile>
#include <QHash>

#include "app/language.h"
#include "app/like_pattern.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/folder_file_reads.h"
#include "platform/idle_threads.h"

namespace kalvo {

namespace {

// The bits of a hash that the table's position does not use until it is very large.
std::uint32_t checkOf(std::size_t hash)
{
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

} // namespace

bool FileCollection::add(const QString& key, const ScannedFile& file)
{
    if (2 * (m_entries.size() + 1) > m_slots.size())
        grow();
    const std::size_t hash = qHash(QStringView(key), qGlobalQHashSeed());
    Slot& slot = m_slots[slotOf(key, hash)];
    if (slot.position != 0)
        return false;
    m_entries.push_back(Entry {key, file, hash});
    slot = {std::uint32_t(m_entries.size()), checkOf(hash)};
    return true;
}

qsizetype FileCollection::indexOf(const QString& key) const
{
    if (m_slots.empty())
        return -1;
    return qsizetype(m_slots[slotOf(key, qHash(QStringView(key), qGlobalQHashSeed()))].position) - 1;
}

std::size_t FileCollection::slotOf(QStringView key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uint32_t check = checkOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot slot = m_slots[at];
        if (slot.position == 0)
            return at;
        if (slot.check == check && m_entries[slot.position - 1].key == key)
            return at;
    }
}

void FileCollection::grow()
{
    m_slots.assign(std::max<std::size_t>(64, 2 * m_slots.size()), Slot {});
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t position = 0; position < m_entries.size(); ++position) {
        const std::size_t hash = m_entries[position].hash;
        std::size_t at = hash & mask;
        while (m_slots[at].position != 0)
            at = (at + 1) & mask;
        m_slots[at] = {std::uint32_t(position + 1), checkOf(hash)};
    }
}

void FileCollection::clear()
{
    m_entries.clear();
    m_slots.clear();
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

// How many files of a folder make one part of the walk, taken between two progress texts.
constexpr qsizetype PartFiles = 1024;
// How many files one thread stamps in one go, and how many such batches a folder must have
// before idle threads help with them: a thread woken for a few files costs more than it saves.
constexpr qsizetype StampFiles = 64;
constexpr qsizetype BatchesPerHelper = 2;
// One helper: the walk's own thread, listing and keying, is the slower side, and a second
// helper on a machine with two free cores took time from it.
constexpr qsizetype StampHelpers = 1;
// Parts whose stamps are read while the walk lists the folders after them.
constexpr std::size_t PartsAhead = 4;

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

// Files of one folder whose stamps are read, by idle threads where there are any, while the
// walk lists the folders after it. Never moves once its reads have begun.
struct Part final {
    std::size_t position = 0;
    QString relative;
    QStringList names;
    bool lastOfFolder = true;
    std::vector<FolderFileRead> reads;
    std::optional<IdleThreadWork> stamping;
};

std::unique_ptr<Part> startPart(
    const QueuedFolder& folder, std::size_t position, QStringList names, bool lastOfFolder)
{
    auto part = std::make_unique<Part>();
    part->position = position;
    part->relative = folder.relative;
    part->names = std::move(names);
    part->lastOfFolder = lastOfFolder;
    const qsizetype count = part->names.size();
    part->reads.resize(std::size_t(count));
    const qsizetype batches = (count + StampFiles - 1) / StampFiles;
    part->stamping.emplace(batches, StampHelpers, BatchesPerHelper,
        [reads = std::span(part->reads), &names = std::as_const(part->names), path = folder.path](
            qsizetype batch) {
            const std::size_t from = std::size_t(batch * StampFiles);
            const std::span<FolderFileRead> files
                = reads.subspan(from, std::min(std::size_t(StampFiles), reads.size() - from));
            for (std::size_t i = 0; i < files.size(); ++i)
                files[i].name = nativeName(names[qsizetype(from + i)]);
            // A folder that vanished since its listing gives nothing.
            static_cast<void>(readFolderFiles(path, files));
        });
    return part;
}

// Lists the folder at the position, queues its sub-folders when asked, and starts the parts
// of its files; a folder without files gives one empty part, so that its end is told too.
void listFolder(std::vector<QueuedFolder>& queue, std::size_t position, bool includeSubFolders,
    const QString& patterns, bool everyName, std::deque<std::unique_ptr<Part>>& parts)
{
    // Taken by value: appending to the queue may move its elements.
    const QueuedFolder folder = queue[position];
    if (isPseudoFileSystemFolder(folder.path))
        return;
    FolderEntries entries = readFolderEntries(folder.path, EntryOrder::ByName);
    if (!everyName)
        entries.files.removeIf([&patterns](const QString& name) { return !matchesFilter(name, patterns); });
    if (includeSubFolders) {
        for (const QString& name : entries.folders)
            queue.push_back({folder.path + name + u'/', folder.relative + name + u'/'});
    }
    const qsizetype count = entries.files.size();
    for (qsizetype from = 0; from < count || from == 0; from += PartFiles) {
        parts.push_back(startPart(folder, position,
            count <= PartFiles ? std::move(entries.files) : entries.files.mid(from, PartFiles),
            from + PartFiles >= count));
    }
}

// Takes the files of the part whose stamps were read into the collection, and hands on the
// progress when it took any.
void takePart(
    FileCollection& dictionary, Part& part, const FolderScanHooks& hooks, const QString& progressTemplate)
{
    part.stamping->finish();
    const qsizetype before = dictionary.count();
    for (qsizetype i = 0; i < part.names.size(); ++i) {
        // A file that vanished since the listing, or is no regular file now, is passed over.
        const std::optional<FileStamps>& stamps = part.reads[std::size_t(i)].stamps;
        if (!stamps)
            continue;
        QString key;
        key.reserve(part.relative.size() + part.names[i].size());
        key.append(part.relative).append(part.names[i]);
        dictionary.add(key, ScannedFile {stamps->size, stamps->modification});
    }
    if (hooks.status && dictionary.count() != before)
        hooks.status(progressText(progressTemplate, dictionary.count(), qsizetype(part.position) + 1));
    if (part.lastOfFolder && hooks.folderDone)
        hooks.folderDone();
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
    std::deque<std::unique_ptr<Part>> parts;
    std::size_t listed = 0;
    for (;;) {
        while (parts.size() < PartsAhead && listed < queue.size())
            listFolder(queue, listed++, includeSubFolders, patterns, everyName, parts);
        if (parts.empty())
            break;
        takePart(dictionary, *parts.front(), hooks, progressTemplate);
        parts.pop_front();
    }
}

} // namespace kalvo
