#include "platform/detail/file_removal.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/detail/file_transfer.h"
#include "platform/detail/open_folder.h"
#include "platform/detail/trash_info.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

constexpr int MaxTrashNames = 10000;

// The home trash of the freedesktop.org trash standard: "files" and "info" below
// $XDG_DATA_HOME/Trash, readable by the user alone. Returns its folder.
void ensureHomeTrash(const QString& trash)
{
    for (const char* sub : {"", "/files", "/info"}) {
        const QByteArray path = QFile::encodeName(trash + QString::fromLatin1(sub));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            break;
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

HomeTrash::HomeTrash()
    : m_trash(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"))
{
    open();
}

HomeTrash::~HomeTrash()
{
    close();
}

void HomeTrash::open()
{
    ensureHomeTrash(m_trash);
    m_infoFd = ::open(
        QFile::encodeName(m_trash + QStringLiteral("/info")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_filesFd = ::open(
        QFile::encodeName(m_trash + QStringLiteral("/files")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info { };
    m_device.reset();
    if (m_filesFd >= 0 && ::fstat(m_filesFd, &info) == 0)
        m_device = info.st_dev;
}

void HomeTrash::reopen()
{
    if (m_claims)
        m_claims->stop();
    close();
    open();
}

bool HomeTrash::isRemoved() const
{
    struct stat info { };
    return ::fstat(m_filesFd, &info) != 0 || info.st_nlink == 0 || ::fstat(m_infoFd, &info) != 0
        || info.st_nlink == 0;
}

void HomeTrash::close()
{
    for (int* fd : {&m_infoFd, &m_filesFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void HomeTrash::expect(const QStringList& paths)
{
    if (paths.size() >= TrashInfoClaims::MinimumBatch && m_infoFd >= 0 && m_device)
        m_claims = std::make_unique<TrashInfoClaims>(m_infoFd, *m_device, paths);
}

Result<QString> HomeTrash::take(
    int index, const QString& path, int folderFd, const char* name, const EntryInfo& entry)
{
    const bool claimed = m_claims && m_claims->takeClaim(index);
    m_info.clear();
    if (entry.type != EntryType::Missing && m_device == entry.device)
        return moveIntoHomeTrash(path, folderFd, name, claimed);
    // The entry changed since its claim was made: the claim goes back.
    if (claimed)
        ::unlinkat(m_infoFd, (QFile::encodeName(nameOf(path).toString()) + ".trashinfo").constData(), 0);
    // Elsewhere the trash of the entry's own file system takes it, found by Qt; which may
    // look at the home trash too, so no claim made ahead may stand there meanwhile.
    if (m_claims)
        m_claims->stop();
    QString placeInTrash;
    const bool moved = QFile::moveToTrash(path, &placeInTrash);
    if (!moved || inspectEntry(path).type != EntryType::Missing
        || inspectEntry(placeInTrash).type == EntryType::Missing) {
        return Error {ErrorCode::PathAccess, path, QStringLiteral("The item cannot be moved to the trash")};
    }
    return placeInTrash;
}

// Moves an entry of the home trash's file system into it as the trash standard says: the
// info file is claimed first, complete, under a free name, then the entry takes
// that name in "files" without replacing anything; a failed move takes its info file back.
// `claimed` says that the info file of the first-choice name was made ahead for it.
Result<QString> HomeTrash::moveIntoHomeTrash(
    const QString& path, int folderFd, const char* name, bool claimed)
{
    const QStringView entry = nameOf(path);
    bool remade = false;
    for (int number = 1; number <= MaxTrashNames; ++number) {
        QString trashName = entry.toString();
        if (number > 1)
            trashName += u'.' + QString::number(number);
        const char* trashBytes = encodeFileName(trashName, m_trashName);
        m_infoName = m_trashName + ".trashinfo";
        if (number > 1 || !claimed) {
            if (m_info.isEmpty())
                m_info = trashInfoText(path);
            int error = 0;
            InfoClaim made = claimTrashInfo(m_infoFd, m_infoName, m_info, error);
            // The trash is made once for a batch; one removed meanwhile is made again.
            if (made == InfoClaim::Failed && (error == ENOENT || error == EBADF) && !remade) {
                remade = true;
                reopen();
                made = claimTrashInfo(m_infoFd, m_infoName, m_info, error);
            }
            if (made == InfoClaim::NameTaken)
                continue;
            if (made == InfoClaim::Failed && error == TrashInfoDraft::NotWritten)
                return Error {
                    ErrorCode::PathAccess, path, QStringLiteral("The trash information cannot be written")};
            if (made == InfoClaim::Failed)
                return errorFromErrno(error == EBADF ? ENOENT : error, path);
        }
        const int error = folderFd >= 0
            ? renameNoReplaceAt(folderFd, name, m_filesFd, trashBytes)
            : renameNoReplaceAt(AT_FDCWD, QFile::encodeName(path).constData(), m_filesFd, trashBytes);
        if (error == 0)
            return m_trash + QStringLiteral("/files/") + trashName;
        ::unlinkat(m_infoFd, m_infoName.constData(), 0);
        // The trash was removed since its information file was made: made again, the same
        // name is tried in it.
        if (error == ENOENT && !remade && isRemoved()) {
            remade = true;
            reopen();
            claimed = false;
            --number;
            continue;
        }
        if (error != EEXIST)
            return errorFromErrno(error, path);
    }
    return Error {ErrorCode::PathAccess, path, QStringLiteral("No free name is left in the trash")};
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
