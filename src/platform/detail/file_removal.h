#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Result.h"
#include "platform/detail/file_transfer.h"
#include "platform/detail/trash_folders.h"
#include "platform/detail/trash_info.h"

namespace kalvo::detail {

// The freedesktop.org trashes as one batch uses them: the home trash takes the entries of
// its file system, the trash at the top folder of every other file system the entries of
// that one. Each is found, made where missing and opened once per batch; one removed
// meanwhile is made again when an information file cannot be created in it.
class Trash final {
public:
    Trash();
    ~Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // Tells the paths of a batch's entries by their index, before any is taken; a large
    // batch has their information files for the home trash written ahead.
    void expect(const QStringList& paths);
    // Moves an entry to the trash of its own file system and returns its place there. An
    // entry that cannot be trashed fails and stays where it is, it is never deleted instead.
    // `entry` is what the caller found at the absolute `path` just before, as the entry
    // `name` of the folder open as `folderFd` (or -1: then the path is used); `index` is its
    // index in the paths expected, and increases from one call to the next.
    Result<QString> take(
        int index, const QString& path, int folderFd, const char* name, const EntryInfo& entry);

private:
    // A trash and the file system it serves: the home trash has no top folder.
    struct Volume final {
        dev_t device = 0;
        QString topDir;
        TrashFolder trash;
    };

    Volume* volumeOf(const QString& path, dev_t device, QString& infoPath);
    void open(Volume& volume);
    Result<QString> moveInto(
        Volume& volume, const QString& path, int folderFd, const char* name, TrashInfoDraft& draft);
    InfoClaim claimInfo(Volume& volume, const QString& path, TrashInfoDraft& draft, int& error);

    Volume m_home;
    bool m_homeKnown = false;
    std::vector<Volume> m_volumes;
    // The real folder of the last entry that went to a volume's trash: a batch takes its
    // entries folder by folder.
    QString m_folder;
    QString m_realFolder;
    // Reused for every entry, so that a batch allocates once.
    QByteArray m_info;
    QByteArray m_trashName;
    QByteArray m_infoName;
    std::unique_ptr<TrashInfoDrafts> m_drafts;
};

// Deletes for good: a regular file, a link (the link itself, never what it points to), or
// a folder with everything in it, walked without following links.
Result<void> deleteEntryForGood(const QString& path);

} // namespace kalvo::detail
