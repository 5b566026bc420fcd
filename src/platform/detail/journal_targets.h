#pragma once

#include <dirent.h>
#include <functional>
#include <sys/stat.h>

#include <QByteArray>

#include "platform/detail/rewrite_journal.h"

namespace kalvo::detail {

// The file a rewrite holds, open as `fd` with its rewrite lock taken, under the name `name`
// in the folder open as `folderFd`: it may be the file of a journal in another folder, where
// it has another name.
struct HeldTarget final {
    int folderFd = -1;
    QByteArray name;
    int fd = -1;
    // Set once a journal finished it: what the rewrite read of it before is out of date.
    bool finished = false;
};

// The read-only attribute is the want of any write permission; the system lets root write
// such a file all the same, which the user did not ask for.
inline bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & 0222) == 0;
}

// Opens a file for reading without following a link or waiting for a device; -1 when it is
// no regular file or cannot be opened (errno tells which: 0 for not a regular file).
int openRegular(int folderFd, const char* name, struct stat& info);

// Whether the file open as `fd`, whose lock was just taken, still has the name: whoever held
// the lock may have removed it meanwhile, and another file may have taken the name since.
// `info` then describes the file.
bool stillNamed(int folderFd, const QByteArray& name, int fd, struct stat& info);

// Calls `visit` for the entries of the folder open as `folderFd` until it returns true;
// false when the folder could not be read to its end.
bool visitFolderEntries(int folderFd, const std::function<bool(const dirent&)>& visit);

// How a journal whose writer is gone was settled.
enum class Settlement {
    // Its work is done: its file was found and finished, or needed nothing; it goes.
    Settled,
    // It has to stay: its file or the journal cannot be read or written now, or the file is
    // read-only or written by another process. Saves of the files it may be for fail.
    Kept,
    // No file of its own with a name of the user's is in its reach: the user removed the
    // song, or moved it where only its mark leads back. It stays for a save of a file that
    // its bytes prove its own, and stops nothing else; its link went.
    Waiting,
    // A file of other contents has the journal's name.
    NotAJournal,
};

// Settles the files of a complete journal whose writer is gone, open as `journalFd` (named
// `journalName` in the folder open as `folderFd`) with its lock taken. Its own file is the
// one of its identity, reached through `held` (the file a rewrite holds, or null), the
// journal's link, its name or another name in its folder; other files are its where their
// bytes prove them part-written by it, or whole and tied to it by its mark or its link:
// `held`, the file at its name, and, before the journal goes, the other files of its folder. Each is finished
// when part-written, and a file finished or told whole loses its mark. The journal and its link are left to
// the caller.
Settlement settleJournalFiles(int folderFd, int journalFd, const QByteArray& journalName,
    const JournalRecord& record, HeldTarget* held);

// Removes the journal's link `name` in the folder: a hold of the file `record` names, by the
// journal open as `journalFd` (null and -1 for a link whose journal is gone), a file of the
// user's of the inode the name is made of, or one more name of a file, which a copy of the
// folder puts there; another file of the user's, and another user's, stay.
void dropSongLink(int folderFd, const QByteArray& name, int journalFd, const JournalRecord* record);

} // namespace kalvo::detail
