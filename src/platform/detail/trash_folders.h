#pragma once

#include <climits>
#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/Result.h"

// The trash folders of the freedesktop.org trash standard ("Trash directories"): the home
// trash, and the trash at the top folder of every other file system.
namespace kalvo::detail {

// One trash with its "files" and "info" folders held open, so that a batch resolves no
// trash path per entry.
class TrashFolder final {
public:
    TrashFolder() = default;
    ~TrashFolder();
    TrashFolder(TrashFolder&& other) noexcept;
    TrashFolder& operator=(TrashFolder&& other) noexcept;
    TrashFolder(const TrashFolder&) = delete;
    TrashFolder& operator=(const TrashFolder&) = delete;

    bool isOpen() const { return m_filesFd >= 0 && m_infoFd >= 0; }
    // The trash folder itself, without a trailing "/".
    const QString& path() const { return m_path; }
    // The top folder of a volume's trash, whose entries' paths are written relative to it;
    // empty for the home trash, whose paths are absolute.
    const QString& topDir() const { return m_topDir; }
    int filesFd() const { return m_filesFd; }
    int infoFd() const { return m_infoFd; }
    dev_t device() const { return m_device; }
    // Whether the folders held open were removed meanwhile.
    bool isRemoved() const;

    // Opens "files" and "info" of the trash open as `trashFd` (found at `path`), creating
    // them where missing.
    static Result<TrashFolder> openIn(int trashFd, const QString& path, const QString& topDir);

private:
    void close();

    QString m_path;
    QString m_topDir;
    int m_filesFd = -1;
    int m_infoFd = -1;
    dev_t m_device = 0;
};

// The home trash, $XDG_DATA_HOME/Trash, made when missing.
Result<TrashFolder> openHomeTrash();

// The trash of the file system whose top folder (its mount point) is `topDir`: the shared
// "$topDir/.Trash/$uid" when ".Trash" is a real folder with the sticky bit, else the
// user's own "$topDir/.Trash-$uid", made with mode 0700 when missing. A user trash that is
// a link, or not a folder of this user, is never used.
Result<TrashFolder> openVolumeTrash(const QString& topDir);

// The top folder of the file system `device` that holds the real folder `folder` (no links
// in it): the highest folder above it still on that device. Empty when `folder` itself is
// not on `device`.
QString topDirOf(const QString& folder, dev_t device);

// The longest name an entry of a trash may have: its information file adds ".trashinfo".
constexpr qsizetype MaxTrashNameBytes = NAME_MAX - 10;

// The `number`th name (from 1) that an entry named `name` (its bytes) tries in a trash:
// the name itself, then "name.2", "name.3" and so on. A name that would be too long is
// cut on a character boundary to "start~N.ext", keeping a short extension.
void trashName(QByteArrayView name, int number, QByteArray& out);

} // namespace kalvo::detail
