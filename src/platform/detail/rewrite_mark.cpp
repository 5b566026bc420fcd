#include "platform/detail/rewrite_mark.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include "platform/FileDescriptor.h"

#include "platform/detail/rewrite_journal.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// Short, and short of value, so that the file system keeps the mark in the file's own
// record: ext4 has room there for a folder of some fifty characters, and a mark in a block
// of its own costs a block's write and, on a disk mounted with discard, a wait for the
// disk when it is taken away.
constexpr char MarkAttribute[] = "user.kalvo.j";
// The mark of the version before, which named the journal whole.
constexpr char FormerMarkAttribute[] = "user.kalvo.rewrite-journal";
// A path of the system's longest length and a journal's name fit.
constexpr qsizetype MarkLimit = 4096 + 64;

// The folder's path and the journal's name without its prefix (see journalNameOf), apart by
// a NUL, which neither holds.
QByteArray markValue(const MarkedJournal& journal)
{
    return journal.folder + '\0' + journal.name.mid(qsizetype(sizeof JournalPrefix - 1));
}

// The journal's name a mark's value names after its NUL; nothing for none of ours.
std::optional<QByteArray> markedJournalName(const QByteArray& text)
{
    const QByteArray name = JournalPrefix + text;
    if (inodeOfJournalName(name) == 0)
        return std::nullopt;
    return name;
}

// The attribute `name` of the file; nothing where it has none, or where it cannot be read,
// when `error` tells the errno value (ERANGE for one longer than any mark).
std::optional<QByteArray> readAttribute(int fileFd, const char* name, int& error)
{
    error = 0;
    char buffer[256];
    ssize_t length = ::fgetxattr(fileFd, name, buffer, sizeof buffer);
    if (length >= 0)
        return QByteArray(buffer, length);
    if (errno == ENODATA || errno == ENOTSUP)
        return std::nullopt;
    if (errno == ERANGE)
        length = ::fgetxattr(fileFd, name, nullptr, 0);
    if (length < 0 || length > MarkLimit) {
        error = length < 0 ? errno : ERANGE;
        return std::nullopt;
    }
    QByteArray value(length, '\0');
    length = ::fgetxattr(fileFd, name, value.data(), size_t(value.size()));
    if (length < 0) {
        error = errno;
        return std::nullopt;
    }
    value.truncate(length);
    return value;
}

// Whether the list of attribute names (each ended by a NUL) holds `name`.
bool namesHold(const char* names, ssize_t length, const char* name)
{
    for (ssize_t at = 0; at < length;) {
        const char* entry = names + at;
        const size_t size = ::strnlen(entry, size_t(length - at));
        if (size < size_t(length - at) && std::strcmp(entry, name) == 0)
            return true;
        at += ssize_t(size) + 1;
    }
    return false;
}

} // namespace

QByteArray MarkedJournal::path() const
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

namespace {

// The user's list of unfinished saves: a folder of the program's data folder with an entry
// for each file whose mark it keeps, named after the file's identity.
QByteArray listFolder()
{
    // Looked up again only when the environment that names the data folder changed.
    static QByteArray known;
    static QByteArray folder;
    const QByteArray environment = qgetenv("XDG_DATA_HOME") + '\0' + qgetenv("HOME");
    if (folder.isEmpty() || environment != known) {
        known = environment;
        folder = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/ZQ-Software/Kalvo/unfinished-saves"));
    }
    return folder;
}

constexpr char EntryHead[] = "kalvo mark 1\n";

QByteArray entryPathOf(const struct stat& file)
{
    return listFolder() + '/' + QByteArray::number(quint64(file.st_dev)) + '-'
        + QByteArray::number(quint64(file.st_ino));
}

// An entry: the head, the file's birth time, which tells the file from a later one of its
// inode number, and the mark's value.
QByteArray entryOf(int fileFd, const MarkedJournal& journal)
{
    const timespec born = birthTimeOf(fileFd);
    return EntryHead + QByteArray::number(qint64(born.tv_sec)) + ' '
        + QByteArray::number(qint64(born.tv_nsec)) + '\n' + markValue(journal);
}

struct ListEntry final {
    timespec born {};
    MarkedJournal journal;
};

// The entry at `path` (relative to `folderFd`); nothing for none, or one cut short, which a
// writer killed before its first write into the file left.
std::optional<ListEntry> readEntry(int folderFd, const char* path)
{
    const FileDescriptor fd(::openat(folderFd, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info { };
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > 2 * MarkLimit)
        return std::nullopt;
    const auto bytes = readAt(fd.get(), 0, info.st_size, {});
    if (!bytes || !bytes->startsWith(EntryHead))
        return std::nullopt;
    const QByteArray body = bytes->mid(qsizetype(sizeof EntryHead - 1));
    const qsizetype lineEnd = body.indexOf('\n');
    const QList<QByteArray> born = body.left(lineEnd).split(' ');
    const QByteArray value = body.mid(lineEnd + 1);
    const qsizetype split = value.indexOf('\0');
    if (lineEnd < 0 || born.size() != 2 || split <= 0)
        return std::nullopt;
    const auto name = markedJournalName(value.mid(split + 1));
    if (!name)
        return std::nullopt;
    return ListEntry {
        {time_t(born[0].toLongLong()), long(born[1].toLongLong())}, MarkedJournal {value.left(split), *name}};
}

bool putEntry(int fileFd, const struct stat& file, const MarkedJournal& journal)
{
    const QByteArray folder = listFolder();
    const QByteArray entry = entryOf(fileFd, journal);
    // The data folder may not be there yet, and another save may take the list's folder away
    // with its last entry meanwhile; the list is the user's alone.
    for (int tries = 0; tries < 3; ++tries) {
        if (::mkdir(folder.constData(), 0700) != 0 && errno == ENOENT) {
            QDir().mkpath(QFile::decodeName(folder));
            ::chmod(folder.constData(), 0700);
        }
        const FileDescriptor fd(::open(
            entryPathOf(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0 && errno == ENOENT)
            continue;
        // One write this small lands whole or not at all when the process is killed.
        return fd.get() >= 0 && ::write(fd.get(), entry.constData(), size_t(entry.size())) == entry.size();
    }
    return false;
}

// The list's entry for the file open as `fileFd`, where one names a journal for it.
std::optional<MarkedJournal> listedMarkOf(int fileFd)
{
    struct stat file { };
    if (::fstat(fileFd, &file) != 0)
        return std::nullopt;
    const auto entry = readEntry(AT_FDCWD, entryPathOf(file).constData());
    if (!entry)
        return std::nullopt;
    // An entry of a file that had the inode number before this one is not this one's.
    const timespec born = birthTimeOf(fileFd);
    if (entry->born.tv_sec != born.tv_sec || entry->born.tv_nsec != born.tv_nsec)
        return std::nullopt;
    return entry->journal;
}

// Calls `visit` for each entry of the list, with its name in the list's folder.
template<typename Visit> void visitEntries(Visit visit)
{
    DIR* list = ::opendir(listFolder().constData());
    if (list == nullptr)
        return;
    while (const dirent* entry = ::readdir(list)) {
        if (entry->d_name[0] == '.')
            continue;
        if (const auto read = readEntry(::dirfd(list), entry->d_name))
            visit(entry->d_name, *read);
    }
    ::closedir(list);
}

} // namespace

bool markNames(const MarkedJournal& mark, int folderFd, const QByteArray& name)
{
    const FolderIdentity folder = folderIdentityOf(folderFd);
    return mark.name == name && folder.isKnown() && folderIdentity(QFile::decodeName(mark.folder)) == folder;
}

Result<MarkSet> setRewriteMark(int fileFd, const MarkedJournal& journal, const QString& path)
{
    const QByteArray value = markValue(journal);
    if (::fsetxattr(fileFd, MarkAttribute, value.constData(), size_t(value.size()), 0) == 0)
        return MarkSet::OnFile;
    MarkSet failed = MarkSet::Unsupported;
    switch (errno) {
    case ENOTSUP:
        break;
    case E2BIG:
    case ERANGE:
        failed = MarkSet::TooLong;
        break;
    case EDQUOT:
        failed = MarkSet::NoRoom;
        break;
    case ENOSPC: {
        // A file system keeps a file's attributes in a block of their own, which a long path
        // overflows while the disk has room.
        struct statvfs disk { };
        failed = ::fstatvfs(fileFd, &disk) == 0 && disk.f_bavail > 0 ? MarkSet::TooLong : MarkSet::NoRoom;
        break;
    }
    default:
        return errorFromErrno(errno, path);
    }
    struct stat file { };
    if (::fstat(fileFd, &file) == 0 && putEntry(fileFd, file, journal))
        return MarkSet::Listed;
    return failed;
}

Result<std::optional<MarkedJournal>> readRewriteMark(int fileFd, const QString& path)
{
    // Most files carry no mark, and many no attribute at all: one look at the names of the
    // file's attributes spares the reads of both marks.
    char names[256];
    const ssize_t listed = ::flistxattr(fileFd, names, sizeof names);
    if (listed == 0 || (listed < 0 && errno == ENOTSUP)
        || (listed > 0 && !namesHold(names, listed, MarkAttribute)
            && !namesHold(names, listed, FormerMarkAttribute)))
        return listedMarkOf(fileFd);
    int error = 0;
    bool former = false;
    std::optional<QByteArray> value = readAttribute(fileFd, MarkAttribute, error);
    if (!value && error == 0) {
        value = readAttribute(fileFd, FormerMarkAttribute, error);
        former = true;
    }
    const Error damaged {
        ErrorCode::MarkedPartWritten, path, QStringLiteral("The file carries a damaged mark of a save")};
    // Longer than any this program sets.
    if (error == ERANGE)
        return damaged;
    if (error != 0)
        return errorFromErrno(error, path);
    if (!value)
        return listedMarkOf(fileFd);
    const qsizetype split = value->indexOf('\0');
    // Not a mark this program wrote: it names no journal it could finish.
    if (split <= 0 || split == value->size() - 1)
        return damaged;
    const QByteArray text = value->mid(split + 1);
    const auto name = former ? std::optional<QByteArray>(text) : markedJournalName(text);
    if (!name)
        return damaged;
    return std::optional<MarkedJournal>(MarkedJournal {value->left(split), *name, former});
}

namespace {

// Takes the file's entry out of the list; the list's folder goes with its last entry, so
// that a save finds at one look that the list is empty.
bool unlist(const struct stat& file)
{
    if (::unlink(entryPathOf(file).constData()) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    ::rmdir(listFolder().constData());
    return true;
}

} // namespace

bool removeRewriteMark(int fileFd)
{
    struct stat file { };
    const bool unlisted = ::fstat(fileFd, &file) == 0 && unlist(file);
    for (const char* attribute : {FormerMarkAttribute, MarkAttribute}) {
        if (::fremovexattr(fileFd, attribute) != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
    }
    return unlisted;
}

bool removeOwnMark(int fileFd, MarkSet where)
{
    if (where == MarkSet::OnFile)
        return ::fremovexattr(fileFd, MarkAttribute) == 0 || errno == ENODATA;
    struct stat file { };
    return where != MarkSet::Listed || (::fstat(fileFd, &file) == 0 && unlist(file));
}

std::vector<MarkedJournal> listedJournals()
{
    std::vector<MarkedJournal> journals;
    visitEntries([&](const char*, const ListEntry& entry) {
        for (const MarkedJournal& known : journals) {
            if (known.path() == entry.journal.path())
                return;
        }
        journals.push_back(entry.journal);
    });
    return journals;
}

void forgetListedJournal(int folderFd, const QByteArray& name)
{
    visitEntries([&](const char* entryName, const ListEntry& entry) {
        if (markNames(entry.journal, folderFd, name))
            ::unlink((listFolder() + '/' + entryName).constData());
    });
    ::rmdir(listFolder().constData());
}

} // namespace kalvo::detail
