#include "filelist/FileIntake.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFile>

#include "app/AppState.h"
#include "filelist/FileListStore.h"
#include "filelist/file_facts.h"
#include "filelist/preview_refresh.h"
#include "media/clsMdlEXIF.h"
#include "platform/file_metadata.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/folder_file_reads.h"
#include "platform/idle_threads.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

constexpr std::uint64_t YieldInterval = 100;
constexpr qsizetype ReadAheadFiles = 256;
// Threads beyond a few gain nothing on one disk.
constexpr qsizetype ReadAheadHelpers = 3;

// Whether the path holds "//", "/./" or "/../" or ends in "/." or "/..": one pass over it,
// since every file a walk adds asks.
bool needsCleaning(QStringView path)
{
    const auto at = [&path](qsizetype i) { return i < path.size() ? path[i] : QChar(u'/'); };
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        if (slash + 1 == path.size())
            return false;
        const QChar next = path[slash + 1];
        if (next == u'/')
            return true;
        if (next == u'.' && (at(slash + 2) == u'/' || (at(slash + 2) == u'.' && at(slash + 3) == u'/')))
            return true;
    }
    return false;
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first { };
    struct stat second { };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The absolute form of a path, without "." and ".." parts and doubled separators. The
// short form is taken only where it names the same file: "link/.." leads elsewhere when
// "link" is a symbolic link, and a key must never name another file than the one found.
QString absolutePath(const QString& path)
{
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    if (!needsCleaning(absolute))
        return absolute;
    const QString cleaned = QDir::cleanPath(absolute);
    return sameFile(absolute, cleaned) ? cleaned : absolute;
}

bool isJpegName(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(path).mid(dot);
    return extension.compare(u".jpg", Qt::CaseInsensitive) == 0
        || extension.compare(u".jpeg", Qt::CaseInsensitive) == 0;
}

// "folder + name" makes its result in a block grown to the next power of two, room to append
// to; a key lives as long as its row and never grows, so it gets a block of its own size.
QString joinedPath(QStringView folder, QStringView name)
{
    QString path(folder.size() + name.size(), Qt::Uninitialized);
    std::copy_n(folder.data(), folder.size(), path.data());
    std::copy_n(name.data(), name.size(), path.data() + folder.size());
    return path;
}

// The files of a part handed to one batch read.
constexpr qsizetype BatchFiles = 32;

// Entries longer than this are no paths: a list file holding one is refused.
constexpr qint64 MaxListLineBytes = 64 * 1024;

} // namespace

FileIntake::FileIntake(FileListStore& store, IntakeHooks hooks)
    : m_store(store)
    , m_hooks(std::move(hooks))
{ }

void FileIntake::countCall()
{
    if (++m_calls % YieldInterval == 0 && m_hooks.yieldToEvents) {
        // Let the view show what has been added before the window takes its events.
        m_store.flush();
        m_hooks.yieldToEvents();
    }
}

void FileIntake::passFolder()
{
    countCall();
}

void FileIntake::addFileToList(const QString& path)
{
    // What a folder walk read ahead serves only the path it was read for.
    const ReadAhead* ahead = std::exchange(m_ahead, nullptr);
    countCall();
    if (path.isEmpty())
        return;
    const QString absolute = absolutePath(path);
    if (ahead && (!ahead->read || ahead->path != absolute))
        ahead = nullptr;
    // A file read ahead was not listed when its part was started, and the walk adds each
    // name of a folder once; the store refuses a key listed twice all the same.
    if (!ahead && m_store.contains(absolute))
        return;
    // One statx tells a regular file and gives its facts.
    std::optional<FileStamps> stamps;
    if (ahead)
        stamps = ahead->stamps;
    else if (auto read = readFileStamps(absolute))
        stamps = *read;
    if (stamps)
        addRow(absolute, factsFromStamps(*stamps), ahead);
    else if (folderExists(path))
        addFolderToList(path);
}

void FileIntake::addRow(const QString& absolutePath, const FileFacts& facts, const ReadAhead* ahead)
{
    const qsizetype slash = absolutePath.lastIndexOf(u'/');
    const QString& folder = listedFolder(QStringView(absolutePath).left(slash + 1));
    const QString key = QStringView(absolutePath).left(slash + 1) == folder
        ? absolutePath
        : joinedPath(folder, QStringView(absolutePath).mid(slash + 1));
    // addFileToList has just looked for the path itself; only another spelling of its folder
    // is looked for again.
    if (key.constData() != absolutePath.constData() && m_store.contains(key))
        return;
    // The name only borrows the key's text: the row keeps it as the tail of its key.
    FileRow row(key, folder,
        QString::fromRawData(key.constData() + folder.size(), key.size() - folder.size()), facts);
    row.setFolderIdentity(m_lastIdentity);
    row.startUndoHistory(m_store.lngUndoLevels());
    if (isJpegName(key) && appState().boolLoadEXIFDates) {
        row.setExifDate(exifDateOf(key, ahead));
        row.setExifDateRead();
    }
    if (!m_store.appendRow(std::move(row)))
        return;
    const int count = m_store.countAddedFile();
    if (m_hooks.showAddedCount)
        m_hooks.showAddedCount(count);
}

QString FileIntake::exifDateOf(const QString& key, const ReadAhead* ahead)
{
    if (m_hooks.exifDate)
        return m_hooks.exifDate(key);
    return ahead && ahead->exifDate ? *ahead->exifDate : readExifDate(key);
}

void FileIntake::readAhead(
    const QString& folder, const QStringList& names, std::span<ReadAhead> files, bool dates)
{
    std::vector<FolderFileRead> batch;
    batch.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].read)
            continue;
        FolderFileRead& read = batch.emplace_back();
        read.name = QFile::encodeName(names[static_cast<qsizetype>(i)]);
        read.wantHead = dates && isJpegName(files[i].path);
    }
    if (!readFolderFiles(folder, batch)) {
        for (ReadAhead& file : files)
            readAhead(file, dates);
        return;
    }
    auto read = batch.cbegin();
    for (ReadAhead& file : files) {
        if (!file.read)
            continue;
        file.stamps = read->stamps;
        if (read->headRead) {
            // A head shorter than asked for is the whole file.
            const auto size = read->head.size() < FileHeadBytes ? std::uint64_t(read->head.size())
                                                                : std::uint64_t(read->stamps->size);
            file.exifDate = readExifDate(file.path, read->head, size);
        } else if (read->wantHead && file.stamps) {
            file.exifDate = readExifDate(file.path);
        }
        ++read;
    }
}

void FileIntake::readAhead(ReadAhead& file, bool dates)
{
    if (!file.read)
        return;
    if (auto stamps = readFileStamps(file.path))
        file.stamps = *stamps;
    if (dates && file.stamps && isJpegName(file.path))
        file.exifDate = readExifDate(file.path);
}

struct FileIntake::PartReading final {
    std::vector<ReadAhead> files;
    std::optional<IdleThreadWork> work;
};

std::unique_ptr<FileIntake::PartReading> FileIntake::startReading(
    const QString& folder, const QStringList& names)
{
    auto part = std::make_unique<PartReading>();
    part->files.resize(static_cast<std::size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        ReadAhead& file = part->files[static_cast<std::size_t>(i)];
        file.path = joinedPath(folder, names[i]);
        // A listed file is skipped unread, as it will be when added.
        file.read = !m_store.contains(file.path);
    }
    const bool dates = !m_hooks.exifDate && appState().boolLoadEXIFDates;
    const qsizetype batches = (names.size() + BatchFiles - 1) / BatchFiles;
    part->work.emplace(batches, ReadAheadHelpers, 1,
        [files = std::span(part->files), nameCount = names.size(), folder, names, dates](qsizetype batch) {
            const auto from = static_cast<std::size_t>(batch * BatchFiles);
            const auto count = static_cast<std::size_t>(std::min(BatchFiles, nameCount - batch * BatchFiles));
            readAhead(folder, names.mid(batch * BatchFiles, BatchFiles), files.subspan(from, count), dates);
        });
    return part;
}

const QString& FileIntake::listedFolder(QStringView folderText)
{
    // Rows of one folder follow each other: the folder text is made only when it changes.
    if (folderText == m_lastFolder && !m_lastListedFolder.isEmpty())
        return m_lastListedFolder;
    const QString folder = folderText.toString();
    m_lastFolder = folder;
    m_lastListedFolder = folder;
    m_lastIdentity = folderIdentity(folder);
    if (!m_lastIdentity.isKnown())
        return m_lastListedFolder;
    QString& first = m_spellings[m_lastIdentity];
    // A spelling that leads elsewhere by now (a link changed) gives way to this one.
    if (first.isEmpty() || (first != folder && folderIdentity(first) != m_lastIdentity))
        first = folder;
    m_lastListedFolder = first;
    return m_lastListedFolder;
}

void FileIntake::addFolderToList(const QString& folderPath)
{
    if (!folderExists(folderPath))
        return;
    FileListStore::UpdateBatch batch(m_store);
    QString folder = absolutePath(folderPath);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    FolderEntries entries = readFolderEntries(folder);
    ++m_walkDepth;
    m_skippedNames += entries.skipped;
    // The file system lists a folder in an order of its own (a hash order, often): numbering
    // a folder just opened must meet its files in an order the user can see.
    m_store.sortNames(entries.files);
    m_store.sortNames(entries.folders);
    addNamesOf(folder, entries.files);
    for (const QString& name : std::as_const(entries.folders))
        addFolderToList(folder + name);
    if (--m_walkDepth > 0 || m_skippedNames == 0)
        return;
    const int skipped = std::exchange(m_skippedNames, 0);
    tell(QStringLiteral("MsgNamesSkipped"), {QString::number(skipped), folder});
}

void FileIntake::addFilesOfFolder(const QString& folderPath, const QStringList& names)
{
    FileListStore::UpdateBatch batch(m_store);
    QString folder = absolutePath(folderPath);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QStringList ordered = names;
    m_store.sortNames(ordered);
    addNamesOf(folder, ordered);
}

void FileIntake::addNamesOf(const QString& folder, const QStringList& names)
{
    m_store.reserve(m_store.rowCount() + int(names.size()));
    // The times, sizes and EXIF dates of a part of the files are read on several threads
    // while the part before it is added; the parts are small, so a cancel request is still
    // taken at once.
    const qsizetype fileCount = names.size();
    std::unique_ptr<PartReading> next;
    if (fileCount > 0)
        next = startReading(folder, names.mid(0, ReadAheadFiles));
    for (qsizetype from = 0; from < fileCount; from += ReadAheadFiles) {
        const std::unique_ptr<PartReading> part = std::move(next);
        part->work->finish();
        if (from + ReadAheadFiles < fileCount)
            next = startReading(folder, names.mid(from + ReadAheadFiles, ReadAheadFiles));
        for (const ReadAhead& file : part->files) {
            m_ahead = &file;
            addFileToList(file.path);
        }
        m_ahead = nullptr;
    }
}

void FileIntake::tell(const QString& messageKey, const QStringList& arguments)
{
    if (m_hooks.showMessage)
        m_hooks.showMessage(messageKey, arguments);
}

void FileIntake::openListFile(const QString& listFilePath)
{
    if (!fileExists(listFilePath))
        return;
    const auto lines = readBoundedTextLines(listFilePath, MaxListLineBytes);
    if (!lines) {
        if (lines.error().code == ErrorCode::Other)
            tell(QStringLiteral("MsgNotAList"), {listFilePath});
        return;
    }
    const QString absoluteList = absolutePath(listFilePath);
    const QString base = absoluteList.left(absoluteList.lastIndexOf(u'/') + 1);
    {
        FileListStore::UpdateBatch batch(m_store);
        const QStringList entries = listFileEntries(listFilePath, *lines);
        for (qsizetype done = 0; done < entries.size(); ++done) {
            const QString& entry = entries[done];
            addFileToList(entry.isEmpty() || entry.startsWith(u'/') ? entry : base + entry);
            if (m_hooks.showListProgress)
                m_hooks.showListProgress(done + 1, entries.size());
            if (cancelRequested())
                break;
        }
    }
    refreshPreview();
}

bool FileIntake::addPathsToList(const QStringList& paths)
{
    FileListStore::UpdateBatch batch(m_store);
    for (const QString& path : paths) {
        addFileToList(path);
        if (cancelRequested())
            return true;
    }
    return false;
}

bool FileIntake::cancelRequested() const
{
    return m_hooks.cancelled && m_hooks.cancelled();
}

void FileIntake::refreshPreview()
{
    if (m_hooks.refreshPreview)
        m_hooks.refreshPreview();
    else
        refreshPreviewRows(m_store, ListViewStyle::Details);
}

QStringList listFileEntries(const QString& listFilePath, const QStringList& lines)
{
    const QString name = listFilePath.mid(listFilePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString kind = dot < 0 ? QString() : name.mid(dot).toLower();
    QStringList entries;
    for (const QString& line : lines) {
        if (kind == u".m3u") {
            if (!line.startsWith(u"#EXT", Qt::CaseInsensitive))
                entries.push_back(line);
        } else if (kind == u".pls") {
            if (line.startsWith(u"FILE", Qt::CaseInsensitive)) {
                const qsizetype equals = line.indexOf(u'=');
                entries.push_back(equals < 0 ? line : line.mid(equals + 1));
            }
        } else {
            entries.push_back(line);
        }
    }
    return entries;
}

} // namespace kalvo
