#include "platform/detail/rewrite_mark.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>

#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr char MarkAttribute[] = "user.kalvo.rewrite-journal";
// A path of the system's longest length and a journal's name fit.
constexpr qsizetype MarkLimit = 4096 + 64;

// The folder's path and the journal's name, apart by a NUL, which neither holds.
QByteArray markValue(const MarkedJournal& journal)
{
    return journal.folder + '\0' + journal.name;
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
    // A file system without user attributes, or without room for this one.
    if (errno == ENOTSUP || errno == E2BIG || errno == ERANGE || errno == ENOSPC)
        return MarkSet::Unsupported;
    return errorFromErrno(errno, path);
}

Result<std::optional<MarkedJournal>> readRewriteMark(int fileFd, const QString& path)
{
    QByteArray value(MarkLimit, '\0');
    const ssize_t length = ::fgetxattr(fileFd, MarkAttribute, value.data(), size_t(value.size()));
    if (length < 0 && (errno == ENODATA || errno == ENOTSUP))
        return std::optional<MarkedJournal>();
    if (length < 0)
        return errorFromErrno(errno, path);
    value.truncate(length);
    const qsizetype split = value.indexOf('\0');
    // Not a mark this program wrote: it names no journal it could finish.
    if (split <= 0 || split == value.size() - 1)
        return Error {
            ErrorCode::PathAccess, path, QStringLiteral("The file carries a damaged mark of a save")};
    return std::optional<MarkedJournal>(MarkedJournal {value.left(split), value.mid(split + 1)});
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
    return removeRewriteMark(fileFd);
}

bool removeRewriteMark(int fileFd)
{
    return ::fremovexattr(fileFd, MarkAttribute) == 0 || errno == ENODATA;
}

} // namespace kalvo::detail
