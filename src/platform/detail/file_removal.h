#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Result.h"
#include "platform/detail/file_transfer.h"
#include "platform/detail/trash_info.h"

namespace kalvo::detail {

// The freedesktop home trash as one batch uses it: its folders are created when missing,
// opened and their device read once. A trash removed meanwhile is made again when an
// information file cannot be created in it.
class HomeTrash final {
public:
    HomeTrash();
    ~HomeTrash();
    HomeTrash(const HomeTrash&) = delete;
    HomeTrash& operator=(const HomeTrash&) = delete;

    // Tells the paths of a batch's entries by their index, before any is taken; a large
    // batch has their information files made ahead.
    void expect(const QStringList& paths);
    // Moves an entry to the trash and returns its place there. Success is checked on the
    // disk: an entry that cannot be trashed fails and stays where it is, it is never deleted
    // instead. `entry` is what the caller found at the absolute `path` just before, as the
    // entry `name` of the folder open as `folderFd` (or -1: then the path is used); `index`
    // is its index in the paths expected, and increases from one call to the next.
    Result<QString> take(
        int index, const QString& path, int folderFd, const char* name, const EntryInfo& entry);

private:
    void open();
    void reopen();
    void close();
    bool isRemoved() const;
    Result<QString> moveIntoHomeTrash(const QString& path, int folderFd, const char* name, bool claimed);

    QString m_trash;
    int m_infoFd = -1;
    int m_filesFd = -1;
    std::optional<dev_t> m_device;
    // Reused for every entry, so that a batch allocates once.
    QByteArray m_info;
    QByteArray m_trashName;
    QByteArray m_infoName;
    std::unique_ptr<TrashInfoClaims> m_claims;
};

// Deletes for good: a regular file, a link (the link itself, never what it points to), or
// a folder with everything in it, walked without following links.
Result<void> deleteEntryForGood(const QString& path);

} // namespace kalvo::detail
