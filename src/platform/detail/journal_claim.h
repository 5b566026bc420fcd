#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// The journal a rewrite of one file writes, open as `fd`, whose lock (flock) it holds from
// before the journal has its name until after it has none: a journal is never seen
// without the lock of a writer that runs, and its name (that of the file's inode) claims
// the file, so that no two writers ever write one file at once.
struct Claim final {
    int fd = -1;
    QByteArray name;
};

// Whether a claim waits a moment for another writer of the file to end.
enum class RivalWait { Bounded, None };

// Claims the file of inode `inode` in the folder open as `folderFd`. A journal found for it
// whose writer is gone is settled first; one whose writer runs is waited for a moment
// (RivalWait::Bounded), after which the claim fails, as it does at once with
// RivalWait::None. It fails too while a journal for the file cannot be settled.
Result<Claim> claimJournal(int folderFd, quint64 inode, const QString& path, RivalWait wait);

// The failure of a rewrite whose file has a journal that cannot be settled now.
Error unfinishedWriteError(const QString& path);

// Removes the claim's journal, still locked, then ends the lock.
void dropClaim(int folderFd, Claim& claim);
// Ends the lock and leaves the journal to the next writer of its file.
void leaveClaim(Claim& claim);

} // namespace kalvo::detail
