#include "platform/detail/file_removal.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/detail/file_transfer.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// The home trash of the freedesktop.org trash standard: "files" and "info" below
// $XDG_DATA_HOME/Trash, readable by the user alone.
void ensureHomeTrash()
{
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const char* sub : {"", "/files", "/info"}) {
        const QByteArray path = QFile::encodeName(trash + QString::fromLatin1(sub));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

Result<void> removeTree(const QString& folder)
{
    const QStringList children = QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& child : children) {
        const QString path = folder + u'/' + child;
        // Only a real folder is entered; a link, even to a folder, is removed as a link.
        if (inspectEntry(path).type == EntryType::Folder) {
            if (auto removed = removeTree(path); !removed)
                return removed;
        } else if (::unlink(QFile::encodeName(path).constData()) != 0) {
            return errorFromErrno(errno, path);
        }
    }
    if (::rmdir(QFile::encodeName(folder).constData()) != 0)
        return errorFromErrno(errno, folder);
    return {};
}

} // namespace

Result<QString> moveEntryToTrash(const QString& path)
{
    ensureHomeTrash();
    QString placeInTrash;
    const bool moved = QFile::moveToTrash(path, &placeInTrash);
    if (!moved || inspectEntry(path).type != EntryType::Missing
        || inspectEntry(placeInTrash).type == EntryType::Missing) {
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The item cannot be moved to the trash")};
    }
    return placeInTrash;
}

Result<void> deleteEntryForGood(const QString& path)
{
    switch (inspectEntry(path).type) {
    case EntryType::Missing:
        return errorFromErrno(ENOENT, path);
    case EntryType::Special:
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The item is not a regular file")};
    case EntryType::Folder:
        return removeTree(path);
    case EntryType::File:
    case EntryType::Link:
        break;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return errorFromErrno(errno, path);
    return {};
}

} // namespace kalvo::detail
