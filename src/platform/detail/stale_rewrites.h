#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/Result.h"

namespace kalvo::detail {

// A journal found in a folder, and whether its lock could be taken without waiting.
struct LockedJournal final {
    enum class State {
        // Open as `fd` with its lock: its writer is gone.
        Taken,
        // Its writer runs, or another process is finishing it.
        Held,
        // The name names no journal any more (finished and removed meanwhile).
        Gone,
        // Something that is no journal has the name: a link, a folder, a device.
        Stray,
        // It cannot be opened or locked now (too many open files, an I/O error), or it is
        // another user's, which could name any file of ours.
        Untouchable,
    };
    State state = State::Gone;
    int fd = -1;
};
LockedJournal lockJournal(int folderFd, const QByteArray& name);

// The file a rewrite holds, open as `fd` with its rewrite lock taken, under the name `name`
// in the folder open as `folderFd`: it may be the file of a journal in another folder,
// where it has another name.
struct HeldTarget final {
    int folderFd = -1;
    QByteArray name;
    int fd = -1;
};

enum class Settlement {
    // Its file was finished, or nothing can be its file; the journal is gone.
    Settled,
    // It has to stay: its file or the journal cannot be read or written now, or the file is
    // read-only or written by another process.
    Kept,
    // A file of other contents has the journal's name.
    NotAJournal,
};

// Settles a journal whose writer is gone, open as `journalFd` with its lock taken: finishes
// the file it was made for while that file holds what the writer left, and removes the
// journal and the file's mark; removes one cut short, or whose file is gone or was changed
// since. Its file is looked for beside it, and as `held` where a rewrite holds a file that
// carries its mark. `inode` tells the file it is for, when the journal could be read.
Settlement settleJournal(
    int folderFd, int journalFd, const QByteArray& name, quint64& inode, const HeldTarget* held = nullptr);

class RivalWaiting;

// Gets the journal `name` in the folder out of the way of a rewrite: waits while its writer
// runs, settles it once that writer is gone (looking for its file as `held` too, where
// given); fails once the wait is over, or while it cannot be settled or is no journal.
Result<void> clearJournalName(int folderFd, const QByteArray& name, const RivalWaiting& waiting,
    const QString& path, const HeldTarget* held = nullptr);

// Finishes the file a rewrite holds when its mark says another rewrite left it part-written,
// from the journal the mark names, wherever it lies; fails while the file stays marked: its
// journal is gone or names another file, cannot be settled now, or its writer still runs.
Result<void> settleMarkedRewrite(const HeldTarget& held, const QString& path);

// What the look for journals of rewrites that never ended found in a folder.
struct StaleCheck final {
    // A journal for the file of this inode could not be finished.
    bool fileUnfinished = false;
};

// Settles the journals in the folder whose writers are gone, and removes the drafts of
// journals that killed writers left. A folder seen clean is looked at again only once
// another process may have made a journal in it.
StaleCheck finishStaleRewrites(int folderFd, ino_t fileInode);

} // namespace kalvo::detail
