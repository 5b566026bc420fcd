#pragma once

#include <sys/types.h>

namespace kalvo::detail {

// What the look for journals of rewrites that never ended found in a folder.
struct StaleCheck final {
    // No journal is left that another running process may still need or that could not be
    // finished, so the folder need not be looked at again until it changes.
    bool folderClean = true;
    // A journal for the file of this inode could not be finished.
    bool fileUnfinished = false;
};

// Finishes the rewrites whose writers no longer run (or were this process, which left
// the journal after a failure) from their journals and removes them; removes journals cut
// short. A folder seen clean is looked at again only once it has changed since.
StaleCheck finishStaleRewrites(int folderFd, ino_t fileInode);

// After a rewrite: the folder as it is now holds no stale journal, or may hold one.
void rememberCleanFolder(int folderFd);
void forgetCleanFolder(int folderFd);

} // namespace kalvo::detail
