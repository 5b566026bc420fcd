#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QtGlobal>

namespace kalvo::detail {

// A journal found in a folder, and whether its lock could be taken without waiting.
struct LockedJournal final {
    enum class State {
        // Open as `fd` with its lock: its writer is gone.
        Taken,
        // Its writer runs, or another process is finishing it.
        Held,
        // The name names no journal any more (finished and removed meanwhile), or nothing
        // that could be one.
        Gone,
        // It cannot be opened or locked now (too many open files, an I/O error), or it is
        // another user's, which could name any file of ours.
        Untouchable,
    };
    State state = State::Gone;
    int fd = -1;
};
LockedJournal lockJournal(int folderFd, const QByteArray& name);

// Settles a journal whose writer is gone, open as `journalFd` with its lock taken: finishes
// the file it was made for while that file holds what the writer left, and removes the
// journal; removes one cut short, or whose file is gone or was changed since. False when it
// has to stay (its file or the journal cannot be read or written now, or the file is
// read-only); `inode` then tells the file it is for, when the journal could be read.
bool settleJournal(int folderFd, int journalFd, const QByteArray& name, quint64& inode);

// What the look for journals of rewrites that never ended found in a folder.
struct StaleCheck final {
    // A journal for the file of this inode could not be finished.
    bool fileUnfinished = false;
};

// Settles the journals in the folder whose writers are gone. A folder seen clean is looked
// at again only once another process may have made a journal in it.
StaleCheck finishStaleRewrites(int folderFd, ino_t fileInode);

} // namespace kalvo::detail
