#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Result.h"
#include "platform/detail/journal_targets.h"
#include "platform/file_rewrite.h"

namespace kalvo::detail {

class RivalWaiting;

// A journal found in a folder, and whether its lock could be taken without waiting.
struct LockedJournal final {
    enum class State {
        // Open as `fd` with its lock: its writer is gone.
        Taken,
        // Its writer runs, or another process is finishing it.
        Held,
        // The name names no journal any more (finished and removed meanwhile).
        Gone,
        // Something that is no journal of this user's has the name: a link, a folder, a
        // device, or another user's file, which could name any file of ours.
        Stray,
        // It cannot be opened or locked now (too many open files, an I/O error).
        Untouchable,
    };
    State state = State::Gone;
    int fd = -1;
};
LockedJournal lockJournal(int folderFd, const QByteArray& name);

// Settles a journal whose writer is gone, open as `journalFd` with its lock taken (see
// settleJournalFiles), and removes it unless it is kept or waits; removes one cut short, which
// never touched its file. Its file is looked for as `held` too, where a rewrite holds a file
// (null for none).
Settlement settleJournal(int folderFd, int journalFd, const QByteArray& name, HeldTarget* held);

// Where a rewrite met the journal it gets out of its way, which tells what a failure says.
enum class JournalRole {
    // Under the name the rewrite's own journal takes.
    OwnName,
    // The journal the file's mark names.
    Marked,
    // A journal in the file's folder that may be the file's.
    Found,
};

// Gets the journal `name` in the folder out of the way of a rewrite of `held`: waits while
// its writer runs, settles it once that writer is gone; fails once the wait is over, or
// while it cannot be settled or is no journal. Every way a rewrite meets a journal of its
// file ends here. Settled once the name is free, Waiting where a journal waits under it.
Result<Settlement> clearJournalName(int folderFd, const QByteArray& name, const RivalWaiting& waiting,
    const QString& path, HeldTarget* held, JournalRole role);

// What a rewrite does before it writes the file it holds: settles the journals in the
// file's folder whose writers are gone, waits for or fails on those that may be the file's
// and cannot be settled now, and finishes the file from the journal its mark names,
// wherever that lies. A folder seen clean is looked through again only once another process
// may have made a journal in it. `held.finished` tells afterwards whether the file was
// finished.
// `file` describes the held file.
Result<void> recoverBeforeRewrite(HeldTarget& held, const struct stat& file, const QString& path,
    const RivalWaiting& waiting, UnfinishedMark unfinished);

} // namespace kalvo::detail
