#include "platform/detail/file_removal.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "platform/detail/file_transfer.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr int MaxTrashNames = 10000;

// The home trash of the freedesktop.org trash standard: "files" and "info" below
// $XDG_DATA_HOME/Trash, readable by the user alone. Returns its folder.
QString ensureHomeTrash()
{
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    for (const char* sub : {"", "/files", "/info"}) {
        const QByteArray path = QFile::encodeName(trash + QString::fromLatin1(sub));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            break;
    }
    return trash;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The deletion date of the trash information, formatted once a second: a batch trashes
// thousands of files in one, and every reading of the local time looks at the zone file.
QByteArray deletionDate()
{
    thread_local std::time_t formattedSecond = -1;
    thread_local QByteArray formatted;
    const std::time_t now = std::time(nullptr);
    if (now != formattedSecond) {
        formattedSecond = now;
        formatted
            = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toUtf8();
    }
    return formatted;
}

// Moves an entry of the home trash's file system into it as the trash standard says: the
// info file is claimed first under a free name (created exclusively), then the entry takes
// that name in "files" without replacing anything; a failed move takes its info file back.
Result<QString> moveIntoHomeTrash(const QString& path, const QString& trash)
{
    const QString name = entryName(path);
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/")
        + "\nDeletionDate=" + deletionDate() + "\n";
    bool remade = false;
    for (int number = 1; number <= MaxTrashNames; ++number) {
        const QString trashName = number == 1 ? name : name + u'.' + QString::number(number);
        const QByteArray infoPath
            = QFile::encodeName(trash + QStringLiteral("/info/") + trashName + ".trashinfo");
        int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The trash is made once for a batch; one removed meanwhile is made again.
        if (fd < 0 && errno == ENOENT && !remade) {
            remade = true;
            ensureHomeTrash();
            fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errorFromErrno(errno, path);
        const bool written = writeAll(fd, info);
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            return Error {
                ErrorCode::PathAccess, path, QStringLiteral("The trash information cannot be written")};
        }
        const QString place = trash + QStringLiteral("/files/") + trashName;
        auto moved = renameNoReplace(path, place);
        if (moved)
            return place;
        ::unlink(infoPath.constData());
        if (moved.error().code != ErrorCode::TargetExists)
            return moved.error();
    }
    return Error {ErrorCode::PathAccess, path, QStringLiteral("No free name is left in the trash")};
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

Result<QString> moveEntryToTrash(const QString& path, const EntryInfo& entry)
{
    // A batch trashes into one trash: it is prepared, and its device read, once; a trash
    // removed meanwhile is made again when its information file cannot be created.
    thread_local QString preparedTrash;
    thread_local std::optional<dev_t> trashDevice;
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (trash != preparedTrash) {
        preparedTrash = ensureHomeTrash();
        trashDevice = folderDevice(trash + QStringLiteral("/files/x"));
    }
    if (entry.type != EntryType::Missing && trashDevice == entry.device)
        return moveIntoHomeTrash(path.startsWith(u'/') ? path : QFileInfo(path).absoluteFilePath(), trash);
    // Elsewhere the trash of the entry's own file system takes it, found by Qt.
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
