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

// The name in the file system's encoding, as QFile::encodeName gives it, into a buffer that
// keeps its room: most names are ASCII, which UTF-8 spells byte for byte.
void writeFileName(const QString& name, QByteArray& into)
{
    const char16_t* text = reinterpret_cast<const char16_t*>(name.constData());
    if (std::any_of(text, text + name.size(), [](char16_t c) { return c >= 0x80; })) {
        into = QFile::encodeName(name);
        return;
    }
    into.resize(name.size());
    std::copy(text, text + name.size(), into.data());
}

// How many files ahead the index of the list is fetched while rows are added.
constexpr std::size_t PrefetchDistance = 8;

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
    countCall();
    if (path.isEmpty())
        return;
    const QString absolute = absolutePath(path);
    if (m_store.contains(absolute))
        return;
    // One statx tells a regular file and gives its facts.
    if (const auto stamps = readFileStamps(absolute))
        addRow(absolute, factsFromStamps(*stamps), nullptr);
    else if (folderExists(path))
        addFolderToList(path);
}

// What addFileToList does with the path of a file of the folder read ahead, which the
// reading thread made absolute and clean.
void FileIntake::addReadFile(const QString& folder, ReadAhead& file)
{
    countCall();
    if (!file.facts) {
        // A name that was no folder when the folder was listed may be one by now.
        if (folderExists(file.path))
            addFolderToList(file.path);
        return;
    }
    if (m_listedBeforeWalk && m_store.contains(file.path, file.keyHash))
        return;
    if (file.inFolder)
        addReadRow(folder, file);
    else
        addRow(file.path, *file.facts, &file);
}

// addRow for a path that is the folder's text and the name: what the reading thread made of
// it is taken as it is. A row of a million is added without reading the text of its path,
// which lies in the cache of the thread that wrote it.
void FileIntake::addReadRow(const QString& folder, ReadAhead& file)
{
    const QString& listed = listedFolder(folder);
    QString key;
    std::size_t hash = 0;
    if (listed == folder) {
        key = std::move(file.path);
        hash = file.keyHash;
    } else {
        key = joinedPath(listed, QStringView(file.path).mid(folder.size()));
        hash = FileListStore::keyHash(key);
        if (m_store.contains(key, hash))
            return;
    }
    appendFileRow(std::move(key), listed, hash, *file.facts, file.jpeg, &file);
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
    const std::size_t hash = FileListStore::keyHash(key);
    if (key.constData() != absolutePath.constData() && m_store.contains(key, hash))
        return;
    appendFileRow(key, folder, hash, facts, isJpegName(key), ahead);
}

void FileIntake::appendFileRow(QString key, const QString& folder, std::size_t hash, const FileFacts& facts,
    bool jpeg, const ReadAhead* ahead)
{
    // The name only borrows the key's text: the row keeps it as the tail of its key.
    QString name = QString::fromRawData(key.constData() + folder.size(), key.size() - folder.size());
    const bool dated = jpeg && appState().boolLoadEXIFDates;
    QString exifDate = dated ? exifDateOf(key, ahead) : QString();
    FileRow row(std::move(key), folder, std::move(name), facts);
    row.setFolderIdentity(m_lastIdentity);
    row.startUndoHistory(m_store.lngUndoLevels());
    if (dated) {
        row.setExifDate(std::move(exifDate));
        row.setExifDateRead();
    }
    if (!m_store.appendRow(std::move(row), hash))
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
    const QString& folder, const QStringList& names, qsizetype from, std::span<ReadAhead> files, bool dates)
{
    // Each thread keeps its batch, so that the names are written into buffers it has.
    thread_local std::vector<FolderFileRead> reads;
    reads.resize(std::max(reads.size(), files.size()));
    const std::span<FolderFileRead> batch = std::span(reads).first(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString& name = names[from + static_cast<qsizetype>(i)];
        ReadAhead& file = files[i];
        file.path = joinedPath(folder, name);
        if (needsCleaning(file.path)) {
            file.path = absolutePath(file.path);
            file.inFolder = false;
        }
        file.keyHash = FileListStore::keyHash(file.path);
        file.jpeg = isJpegName(name);
        FolderFileRead& read = batch[i];
        writeFileName(name, read.name);
        read.wantHead = dates && file.jpeg;
        read.stamps.reset();
        read.headRead = false;
        read.head = {};
    }
    if (!readFolderFiles(folder, batch)) {
        for (ReadAhead& file : files)
            readAhead(file, dates);
        return;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        ReadAhead& file = files[i];
        const FolderFileRead& read = batch[i];
        if (!read.stamps)
            continue;
        file.facts = factsFromStamps(*read.stamps);
        if (read.headRead) {
            // A head shorter than asked for is the whole file.
            const auto size = read.head.size() < FileHeadBytes ? std::uint64_t(read.head.size())
                                                               : std::uint64_t(read.stamps->size);
            file.exifDate = readExifDate(file.path, read.head, size);
        } else if (read.wantHead) {
            file.exifDate = readExifDate(file.path);
        }
    }
}

void FileIntake::readAhead(ReadAhead& file, bool dates)
{
    const auto stamps = readFileStamps(file.path);
    if (!stamps)
        return;
    file.facts = factsFromStamps(*stamps);
    if (dates && file.jpeg)
        file.exifDate = readExifDate(file.path);
}

struct FileIntake::PartReading final {
    std::vector<ReadAhead> files;
    std::optional<IdleThreadWork> work;
};

std::unique_ptr<FileIntake::PartReading> FileIntake::startReading(
    const QString& folder, const QStringList& names, qsizetype from)
{
    auto part = std::make_unique<PartReading>();
    const qsizetype count = std::min(ReadAheadFiles, names.size() - from);
    part->files.resize(static_cast<std::size_t>(count));
    const bool dates = readsDatesAhead();
    const qsizetype batches = (count + BatchFiles - 1) / BatchFiles;
    // The names and the folder outlive the part: addNamesOf finishes it before it returns.
    part->work.emplace(batches, ReadAheadHelpers, 1,
        [files = std::span(part->files), &folder, &names, from, count, dates](qsizetype batch) {
            const qsizetype first = batch * BatchFiles;
            const auto size = static_cast<std::size_t>(std::min(BatchFiles, count - first));
            readAhead(
                folder, names, from + first, files.subspan(static_cast<std::size_t>(first), size), dates);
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

struct FileIntake::FolderReading final {
    // An absolute path ending in "/".
    QString folder;
    bool exists = false;
    FolderEntries entries;
    bool filesSorted = false;
    bool foldersSorted = false;
    // The facts of the first part of the files, read once they are sorted.
    std::vector<ReadAhead> firstPart;
    std::optional<IdleThreadWork> work;
};

void FileIntake::readFolder(FolderReading& reading, const std::optional<PlainCollation>& order, bool dates)
{
    reading.exists = folderExists(reading.folder);
    if (!reading.exists)
        return;
    reading.entries = readFolderEntries(reading.folder);
    // The file system lists a folder in an order of its own (a hash order, often): numbering
    // a folder just opened must meet its files in an order the user can see.
    reading.filesSorted = order && order->sortNames(reading.entries.files);
    reading.foldersSorted = order && order->sortNames(reading.entries.folders);
    if (!reading.filesSorted)
        return;
    const QStringList& files = reading.entries.files;
    reading.firstPart.resize(static_cast<std::size_t>(std::min(ReadAheadFiles, files.size())));
    for (std::size_t from = 0; from < reading.firstPart.size(); from += BatchFiles) {
        const std::size_t count = std::min(reading.firstPart.size() - from, std::size_t(BatchFiles));
        readAhead(
            reading.folder, files, qsizetype(from), std::span(reading.firstPart).subspan(from, count), dates);
    }
}

std::unique_ptr<FileIntake::FolderReading> FileIntake::startFolderReading(
    const QString& parent, const QString& name)
{
    auto reading = std::make_unique<FolderReading>();
    QString path = parent + name;
    if (needsCleaning(path))
        path = absolutePath(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    reading->folder = std::move(path);
    reading->work.emplace(1, 1, 1,
        [to = reading.get(), order = m_store.plainNameCollation(), dates = readsDatesAhead()](
            qsizetype) { readFolder(*to, order, dates); });
    return reading;
}

bool FileIntake::readsDatesAhead() const
{
    return !m_hooks.exifDate && appState().boolLoadEXIFDates;
}

void FileIntake::addFolderToList(const QString& folderPath)
{
    if (!folderExists(folderPath))
        return;
    beginWalk();
    FileListStore::UpdateBatch batch(m_store);
    FolderReading reading;
    reading.folder = absolutePath(folderPath);
    if (!reading.folder.endsWith(u'/'))
        reading.folder += u'/';
    readFolder(reading, m_store.plainNameCollation(), readsDatesAhead());
    ++m_walkDepth;
    walkFolder(reading);
    if (--m_walkDepth > 0 || m_skippedNames == 0)
        return;
    const int skipped = std::exchange(m_skippedNames, 0);
    tell(QStringLiteral("MsgNamesSkipped"), {QString::number(skipped), reading.folder});
}

void FileIntake::walkFolder(FolderReading& reading)
{
    FolderEntries& entries = reading.entries;
    m_skippedNames += entries.skipped;
    // Names the list's collation orders only through its collator are sorted here.
    if (!reading.filesSorted)
        m_store.sortNames(entries.files);
    if (!reading.foldersSorted)
        m_store.sortNames(entries.folders);
    // Each sub-folder is read while the rows before it are added: the first one with the
    // files of this folder, every other one with the tree of the sub-folder before it.
    const QStringList& folders = entries.folders;
    std::unique_ptr<FolderReading> next;
    if (!folders.isEmpty())
        next = startFolderReading(reading.folder, folders[0]);
    addNamesOf(reading.folder, entries.files, std::move(reading.firstPart));
    for (qsizetype k = 0; k < folders.size(); ++k) {
        const std::unique_ptr<FolderReading> current = std::move(next);
        current->work->finish();
        if (k + 1 < folders.size())
            next = startFolderReading(reading.folder, folders[k + 1]);
        if (current->exists)
            walkFolder(*current);
    }
}

void FileIntake::addFilesOfFolder(const QString& folderPath, const QStringList& names)
{
    beginWalk();
    FileListStore::UpdateBatch batch(m_store);
    QString folder = absolutePath(folderPath);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QStringList ordered = names;
    m_store.sortNames(ordered);
    addNamesOf(folder, ordered);
}

void FileIntake::beginWalk()
{
    if (m_walkDepth == 0)
        m_listedBeforeWalk = m_store.rowCount() > 0;
}

void FileIntake::addNamesOf(const QString& folder, const QStringList& names, std::vector<ReadAhead> firstPart)
{
    m_store.reserve(m_store.rowCount() + int(names.size()));
    // The times, sizes and EXIF dates of a part of the files are read on several threads
    // while the part before it is added. No cancel request is looked at here: the open
    // dialogs' walks take one between folders, but a folder added by its path (dropped, or
    // named on the command line or in a list) is walked whole, and a request made meanwhile
    // is taken only before the next path.
    const qsizetype fileCount = names.size();
    std::unique_ptr<PartReading> next;
    if (firstPart.size() == static_cast<std::size_t>(std::min(ReadAheadFiles, fileCount)) && fileCount > 0) {
        next = std::make_unique<PartReading>();
        next->files = std::move(firstPart);
    } else if (fileCount > 0) {
        next = startReading(folder, names, 0);
    }
    for (qsizetype from = 0; from < fileCount; from += ReadAheadFiles) {
        const std::unique_ptr<PartReading> part = std::move(next);
        if (part->work)
            part->work->finish();
        if (from + ReadAheadFiles < fileCount)
            next = startReading(folder, names, from + ReadAheadFiles);
        std::vector<ReadAhead>& files = part->files;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i + PrefetchDistance < files.size()) {
                // Its slot in the list's index, and the text another thread wrote.
                const ReadAhead& ahead = files[i + PrefetchDistance];
                m_store.prefetchKey(ahead.keyHash);
                __builtin_prefetch(ahead.path.constData());
            }
            addReadFile(folder, files[i]);
        }
    }
}

void FileIntake::tell(const QString& messageKey, const QStringList& arguments)
{
    if (m_hooks.showMessage)
        m_hooks.showMessage(messageKey, arguments);
}

void FileIntake::openListFile(const QString& listFilePath)
{
    // A list that is not there opens nothing without a word. One that is there but cannot be
    // read opens nothing either, and the user is told why.
    if (pathIsMissing(listFilePath))
        return;
    const auto lines = readBoundedTextLines(listFilePath, MaxListLineBytes);
    if (!lines) {
        if (lines.error().code == ErrorCode::Other)
            tell(QStringLiteral("MsgNotAList"), {listFilePath});
        else
            tell(QStringLiteral("MsgListUnreadable"), {listFilePath, lines.error().message});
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
