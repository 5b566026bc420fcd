#include "platform/detail/rewrite_mark.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <QFile>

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

// The folder's path and the number of the journal's name (see journalNameOf), apart by a
// NUL, which neither holds.
QByteArray markValue(const MarkedJournal& journal)
{
    return journal.folder + '\0' + QByteArray::number(inodeOfJournalName(journal.name));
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

// Whether the mark names the journal `name` in the folder open as `folderFd`: the folder is
// told by its identity, since the same folder may be reached through another path.
bool markNames(const MarkedJournal& mark, int folderFd, const QByteArray& name)
{
    const FolderIdentity folder = folderIdentityOf(folderFd);
    return mark.name == name && folder.isKnown() && folderIdentity(QFile::decodeName(mark.folder)) == folder;
}

} // namespace

QByteArray MarkedJournal::path() const
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

Result<MarkSet> setRewriteMark(int fileFd, const MarkedJournal& journal, const QString& path)
{
    const QByteArray value = markValue(journal);
    if (::fsetxattr(fileFd, MarkAttribute, value.constData(), size_t(value.size()), 0) == 0)
        return MarkSet::Set;
    switch (errno) {
    case ENOTSUP:
        return MarkSet::Unsupported;
    case E2BIG:
    case ERANGE:
        return MarkSet::TooLong;
    case EDQUOT:
        return MarkSet::NoRoom;
    case ENOSPC: {
        // A file system keeps a file's attributes in a block of their own, which a long path
        // overflows while the disk has room.
        struct statvfs disk { };
        return ::fstatvfs(fileFd, &disk) == 0 && disk.f_bavail > 0 ? MarkSet::TooLong : MarkSet::NoRoom;
    }
    default:
        return errorFromErrno(errno, path);
    }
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
        return std::optional<MarkedJournal>();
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
        return std::optional<MarkedJournal>();
    const qsizetype split = value->indexOf('\0');
    // Not a mark this program wrote: it names no journal it could finish.
    if (split <= 0 || split == value->size() - 1)
        return damaged;
    const QByteArray name = value->mid(split + 1);
    bool number = false;
    const quint64 inode = name.toULongLong(&number);
    if (!former && (!number || inode == 0 || QByteArray::number(inode) != name))
        return damaged;
    return std::optional<MarkedJournal>(
        MarkedJournal {value->left(split), former ? name : journalNameOf(inode), former});
}

bool clearRewriteMark(int fileFd, int folderFd, const QByteArray& name, OrphanMarks orphans)
{
    const auto mark = readRewriteMark(fileFd, {});
    if (!mark)
        return false;
    if (!*mark)
        return true;
    struct stat journal { };
    const bool orphaned = orphans == OrphanMarks::Clear && ::lstat((*mark)->path().constData(), &journal) != 0
        && (errno == ENOENT || errno == ENOTDIR);
    if (!orphaned && !markNames(**mark, folderFd, name))
        return true;
    return ::fremovexattr(fileFd, (*mark)->former ? FormerMarkAttribute : MarkAttribute) == 0
        || errno == ENODATA;
}

bool removeRewriteMark(int fileFd, MarksRemoved which)
{
    if (which == MarksRemoved::AnyVersion && ::fremovexattr(fileFd, FormerMarkAttribute) != 0
        && errno != ENODATA && errno != ENOTSUP)
        return false;
    return ::fremovexattr(fileFd, MarkAttribute) == 0 || errno == ENODATA;
}

} // namespace kalvo::detail
