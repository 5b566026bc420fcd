#include "platform/detail/file_removal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
#include "platform/detail/trash_folders.h"
#include "platform/detail/trash_info.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo::detail {

namespace {

constexpr int MaxTrashNames = 10000;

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

Trash::Trash()
{
    open(m_home);
    // A home trash that cannot be made still keeps the entries of its file system from the
    // trash of another.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    struct stat info { };
    m_homeKnown = m_home.trash.isOpen() || ::stat(QFile::encodeName(dataHome).constData(), &info) == 0;
    if (!m_home.trash.isOpen())
        m_home.device = info.st_dev;
}

Trash::~Trash() = default;

void Trash::open(Volume& volume)
{
    // Drafts written in a trash that was removed would have no folder to take their names.
    if (&volume == &m_home && m_drafts)
        m_drafts->stop();
    auto opened = volume.topDir.isEmpty() ? openHomeTrash() : openVolumeTrash(volume.topDir);
    volume.trash = opened ? std::move(opened.value()) : TrashFolder();
    // A volume is known by the device of its entries, whatever its trash stands on.
    if (&volume == &m_home && volume.trash.isOpen())
        volume.device = volume.trash.device();
}

void Trash::expect(const QStringList& paths)
{
    if (paths.size() >= TrashInfoDrafts::MinimumBatch && m_home.trash.isOpen())
        m_drafts = std::make_unique<TrashInfoDrafts>(m_home.trash.infoFd(), m_home.device, paths);
}

Result<QString> Trash::take(
    int index, const QString& path, int folderFd, const char* name, const EntryInfo& entry)
{
    // A draft written ahead for an entry that now lies elsewhere has no name: it is dropped.
    TrashInfoDraft draft;
    if (m_drafts)
        m_drafts->takeDraft(index, draft);
    m_info.clear();
    if (m_homeKnown && entry.device == m_home.device) {
        if (!m_home.trash.isOpen())
            open(m_home);
        return moveInto(m_home, path, folderFd, name, draft);
    }
    draft.discard();
    QString infoPath;
    Volume* volume = volumeOf(path, entry.device, infoPath);
    if (!volume)
        return Error {ErrorCode::PathAccess, path,
            platformMessage(
                QStringLiteral("TrashRefused"), QStringLiteral("The item cannot be moved to the trash"))};
    m_info = trashInfoText(infoPath);
    return moveInto(*volume, path, folderFd, name, draft);
}

// The trash of the file system `device` that holds `path`, found through the real folder of
// the entry (the entry itself, maybe a link, is not followed); `infoPath` receives the
// entry's path relative to the file system's top folder. Nothing when no usable trash is
// there.
Trash::Volume* Trash::volumeOf(const QString& path, dev_t device, QString& infoPath)
{
    const QStringView folder = folderOf(path);
    if (folder != m_folder) {
        m_folder = folder.toString();
        char* real = ::realpath(QFile::encodeName(m_folder).constData(), nullptr);
        m_realFolder = real ? QFile::decodeName(real) : QString();
        std::free(real);
    }
    if (m_realFolder.isEmpty())
        return nullptr;
    auto within = [this](const QString& top) {
        return top == u"/" || m_realFolder == top || m_realFolder.startsWith(top + u'/');
    };
    auto volume = std::find_if(m_volumes.begin(), m_volumes.end(),
        [&](const Volume& known) { return known.device == device && within(known.topDir); });
    if (volume == m_volumes.end()) {
        QString topDir = topDirOf(m_realFolder, device);
        if (topDir.isEmpty())
            return nullptr;
        m_volumes.push_back(Volume {device, std::move(topDir), TrashFolder()});
        volume = std::prev(m_volumes.end());
        open(*volume);
    } else if (!volume->trash.isOpen()) {
        open(*volume);
    }
    if (!volume->trash.isOpen() || volume->trash.device() != device)
        return nullptr;
    infoPath = m_realFolder.mid(volume->topDir == u"/" ? 1 : volume->topDir.size() + 1);
    if (!infoPath.isEmpty())
        infoPath += u'/';
    infoPath += nameOf(path);
    return &*volume;
}

// Claims `m_infoName` for the entry at `path` with `draft`, written first where it was not
// written ahead.
InfoClaim Trash::claimInfo(Volume& volume, const QString& path, TrashInfoDraft& draft, int& error)
{
    error = 0;
    if (!draft.isWritten()) {
        if (m_info.isEmpty())
            m_info = trashInfoText(path);
        error = draft.write(volume.trash.infoFd(), m_info);
    }
    return error == 0 ? draft.claim(m_infoName, error) : InfoClaim::Failed;
}

// Moves an entry into a trash as the trash standard says: its information is complete under
// a free name first, then the entry takes that name in "files" without replacing anything;
// a failed move takes its information back. `draft` may hold the information written ahead;
// it is named here, so that no more than this one entry's information waits for its entry.
Result<QString> Trash::moveInto(
    Volume& volume, const QString& path, int folderFd, const char* name, TrashInfoDraft& draft)
{
    const QByteArrayView entryName(name);
    bool remade = false;
    for (int number = 1; number <= MaxTrashNames; ++number) {
        trashName(entryName, number, m_trashName);
        m_infoName = m_trashName + ".trashinfo";
        int error = 0;
        InfoClaim made = claimInfo(volume, path, draft, error);
        // The trash is made once for a batch; one removed meanwhile is made again. Asked by
        // the folders themselves: an unnamed file refused in a removed folder says EPERM.
        if (made == InfoClaim::Failed && !remade && volume.trash.isRemoved()) {
            remade = true;
            draft.discard();
            open(volume);
            made = claimInfo(volume, path, draft, error);
        }
        if (made == InfoClaim::NameTaken)
            continue;
        if (made == InfoClaim::Failed && error == TrashInfoDraft::NotWritten)
            return Error {ErrorCode::PathAccess, path,
                platformMessage(QStringLiteral("TrashInfoNotWritten"),
                    QStringLiteral("The trash information cannot be written"))};
        if (made == InfoClaim::Failed)
            return errorFromErrno(error == EBADF ? ENOENT : error, path);
        error = folderFd >= 0
            ? renameNoReplaceAt(folderFd, name, volume.trash.filesFd(), m_trashName.constData())
            : renameNoReplaceAt(AT_FDCWD, QFile::encodeName(path).constData(), volume.trash.filesFd(),
                m_trashName.constData());
        if (error == 0) {
            QString place = volume.trash.path() + QStringLiteral("/files/");
            if (m_trashName.size() == entryName.size())
                place += nameOf(path);
            else
                place += QFile::decodeName(m_trashName);
            return place;
        }
        ::unlinkat(volume.trash.infoFd(), m_infoName.constData(), 0);
        // The trash was removed since its information file was made: made again, the same
        // name is tried in it.
        if (error == ENOENT && !remade && volume.trash.isRemoved()) {
            remade = true;
            open(volume);
            --number;
            continue;
        }
        if (error != EEXIST)
            return errorFromErrno(error, path);
    }
    return Error {ErrorCode::PathAccess, path,
        platformMessage(
            QStringLiteral("TrashNoFreeName"), QStringLiteral("No free name is left in the trash"))};
}

Result<void> deleteEntryForGood(const QString& path)
{
    switch (inspectEntry(path).type) {
    case EntryType::Missing:
        return errorFromErrno(ENOENT, path);
    case EntryType::Special:
        return notRegularItemError(path);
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
