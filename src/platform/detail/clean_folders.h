#pragma once

#include <QByteArray>

namespace kalvo::detail {

// The folders seen without a journal of a writer that is gone, remembered for as long as the
// kernel can tell that nobody else made a journal in them since: a folder is watched
// (inotify) from before it is looked through, and any journal another process creates or
// moves into it afterwards makes it be looked through again. A folder that other machines
// may write (a network file system, whose changes inotify never sees) or that cannot be
// watched is never remembered. Callers hold the rewrite lock.

// Whether the folder open as `folderFd` is remembered clean, after taking in what changed in
// the watched folders since the last call.
bool isCleanFolder(int folderFd);
// Watches the folder ahead of a look through it; false when it can never be remembered.
bool watchFolder(int folderFd);
// After a look that left no journal behind, in a folder watched since before it.
void rememberCleanFolder(int folderFd);
void forgetCleanFolder(int folderFd);
// A journal (or a journal's draft) this process gives or gave the name `name` in the folder:
// not another process's. Called once the name is given, it takes in the event of it at once.
void noteOwnJournal(int folderFd, const QByteArray& name);

} // namespace kalvo::detail
