#include "tools/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include <QHash>

#include "app/language.h"
#include "core/like_pattern.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/folder_file_reads.h"
#include "platform/idle_threads.h"

namespace kalvo {

namespace {

std::size_t hashOfKey(const QString& key)
{
    return qHash(QStringView(key), qGlobalQHashSeed());
}

} // namespace

bool FileCollection::add(const QString& key, const ScannedFile& file)
{
    bool added = false;
    m_positions.findOrAdd(
        hashOfKey(key), [&](qsizetype at) { return m_entries[std::size_t(at)].key == key; }, count(), added);
    if (added)
        m_entries.push_back(Entry {key, file});
    return added;
}

qsizetype FileCollection::indexOf(const QString& key) const
{
    return m_positions.find(
        hashOfKey(key), [&](qsizetype at) { return m_entries[std::size_t(at)].key == key; });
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

// How many files of a folder are taken between two progress texts.
constexpr qsizetype PartFiles = 1024;
// Folders listed, sorted and stamped by idle threads while the walk takes the files of the
// one before them: the listing and its sort cost more than the keys, so they leave the walk's
// own thread too, which then takes a folder no helper has begun itself.
constexpr std::size_t FoldersAhead = 4;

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

// One folder whose entries are listed, sorted and stamped, by an idle thread where there is
// one, while the walk takes the folders before it. Never moves once its work has begun.
struct FolderJob final {
    QueuedFolder folder;
    std::size_t position = 0;
    // A pseudo file system's folder: nothing of it is taken or told.
    bool passedOver = false;
    FolderEntries entries;
    std::vector<FolderFileRead> reads;
    std::optional<IdleThreadWork> work;
    std::atomic<bool> read {false};
};

void readFolder(FolderJob& job, bool includeSubFolders, const QString& patterns, bool everyName)
{
    if (isPseudoFileSystemFolder(job.folder.path)) {
        job.passedOver = true;
        job.read.store(true, std::memory_order_release);
        return;
    }
    job.entries = readFolderEntries(job.folder.path, EntryOrder::ByName);
    if (!everyName)
        job.entries.files.removeIf(
            [&patterns](const QString& name) { return !matchesFilter(name, patterns); });
    if (!includeSubFolders)
        job.entries.folders.clear();
    job.reads.resize(std::size_t(job.entries.files.size()));
    for (std::size_t i = 0; i < job.reads.size(); ++i)
        encodeFileName(job.entries.files[qsizetype(i)], job.reads[i].name);
    // A folder that vanished since its listing gives nothing.
    static_cast<void>(readFolderFiles(job.folder.path, job.reads));
    job.read.store(true, std::memory_order_release);
}

std::unique_ptr<FolderJob> startFolder(const QueuedFolder& folder, std::size_t position,
    bool includeSubFolders, const QString& patterns, bool everyName)
{
    auto job = std::make_unique<FolderJob>();
    job->folder = folder;
    job->position = position;
    job->work.emplace(1, 1, 1, [&job = *job, includeSubFolders, &patterns, everyName](qsizetype) {
        readFolder(job, includeSubFolders, patterns, everyName);
    });
    return job;
}

// Takes the files of the folder whose work is done into the collection, handing on the
// progress after every PartFiles of them that took any, and queues its sub-folders.
void takeFolder(FileCollection& dictionary, FolderJob& job, std::vector<QueuedFolder>& queue,
    const FolderScanHooks& hooks, const QString& progressTemplate)
{
    job.work->finish();
    if (job.passedOver)
        return;
    for (const QString& name : std::as_const(job.entries.folders))
        queue.push_back({job.folder.path + name + u'/', job.folder.relative + name + u'/'});
    const QStringList& names = job.entries.files;
    const QString& relative = job.folder.relative;
    for (qsizetype from = 0; from < names.size(); from += PartFiles) {
        const qsizetype before = dictionary.count();
        for (qsizetype i = from; i < std::min(names.size(), from + PartFiles); ++i) {
            // A file that vanished since the listing, or is no regular file now, is passed over.
            const std::optional<FileStamps>& stamps = job.reads[std::size_t(i)].stamps;
            if (!stamps)
                continue;
            QString key;
            key.reserve(relative.size() + names[i].size());
            key.append(relative).append(names[i]);
            dictionary.add(key, ScannedFile {stamps->size, stamps->modification});
        }
        if (hooks.status && dictionary.count() != before)
            hooks.status(progressText(progressTemplate, dictionary.count(), qsizetype(job.position) + 1));
    }
    if (hooks.folderDone)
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
    std::deque<std::unique_ptr<FolderJob>> jobs;
    std::size_t started = 0;
    for (;;) {
        while (jobs.size() < FoldersAhead && started < queue.size()) {
            jobs.push_back(startFolder(queue[started], started, includeSubFolders, patterns, everyName));
            ++started;
        }
        if (jobs.empty())
            break;
        // While a helper still works on the next folder, this thread does the ones after it
        // that no helper has begun, rather than wait.
        jobs.front()->work->help();
        for (std::size_t next = 1; next < jobs.size() && !jobs.front()->read.load(std::memory_order_acquire);
             ++next)
            jobs[next]->work->help();
        takeFolder(dictionary, *jobs.front(), queue, hooks, progressTemplate);
        jobs.pop_front();
    }
}

PacedScanProgress::PacedScanProgress(std::function<void(const QString&)> show, std::function<void()> idle)
    : m_show(std::move(show))
    , m_idle(std::move(idle))
{
    m_sinceShown.start();
}

FolderScanHooks PacedScanProgress::hooks()
{
    FolderScanHooks hooks;
    hooks.status = [this](const QString& text) {
        m_latest = text;
        showWhenDue();
    };
    hooks.folderDone = [this] { showWhenDue(); };
    return hooks;
}

void PacedScanProgress::showWhenDue()
{
    if (m_sinceShown.elapsed() < ScanPaintMilliseconds)
        return;
    if (!m_latest.isEmpty())
        m_show(std::exchange(m_latest, QString()));
    else if (m_idle)
        m_idle();
    m_sinceShown.restart();
}

void PacedScanProgress::finish()
{
    if (!m_latest.isEmpty())
        m_show(std::exchange(m_latest, QString()));
}

} // namespace kalvo
