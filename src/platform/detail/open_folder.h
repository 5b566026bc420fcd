#pragma once

#include <optional>
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "platform/detail/file_transfer.h"

namespace kalvo::detail {

// The folders of the items a batch is working on, held open, so that each item is named
// relative to its folder and no folder path is walked per file. A few stay open at once:
// a batch takes its items folder by folder, or alternates between a few folders.
class OpenFolders final {
public:
    OpenFolders() = default;
    ~OpenFolders();
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // The descriptor of `folder` (a path without a trailing "/"), or -1 when it cannot be
    // opened; the caller then goes by the path, which tells why. `device` receives the
    // folder's device (after following a link to it).
    int descriptor(QStringView folder, dev_t& device);

private:
    struct Folder final {
        QString path;
        int fd = -1;
        dev_t device = 0;
    };
    static constexpr int Kept = 8;

    Folder m_folders[Kept];
    int m_last = 0;
};

// The folder part and the name of a path, as views into it.
QStringView folderOf(QStringView path);
QStringView nameOf(QStringView path);

// What the entry `name` of the folder open as `folderFd` is, without following a link.
EntryInfo inspectEntryAt(int folderFd, const char* name);

} // namespace kalvo::detail
