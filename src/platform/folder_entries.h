#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// The names in one folder that a walk may take: regular files (also through a link) and
// real sub-folders. Links to folders, FIFOs, devices and sockets are left out, so a walk
// can neither loop through a link nor block on a special file.
struct FolderEntries final {
    QStringList files;
    QStringList folders;
    // Files and folders whose names are not valid UTF-8, left out: no path could name them
    // again once decoded.
    int skipped = 0;
};

enum class EntryOrder { AsListed, ByName };

// The entries of the folder; empty when it cannot be read.
FolderEntries readFolderEntries(const QString& folder, EntryOrder order = EntryOrder::AsListed);

// True for the kernel's and the system's pseudo file systems (/proc, /sys, /dev and what is
// mounted with such a type), which no folder walk enters.
bool isPseudoFileSystemFolder(const QString& folder);

} // namespace kalvo
