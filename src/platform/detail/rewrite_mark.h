#pragma once

#include <optional>
#include <sys/types.h>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// The mark a file carries while a rewrite has it part-written, naming the rewrite's journal.
// A journal lies in the folder of the name the file was saved through; a hard link in another
// folder, or the file moved elsewhere, finds no journal beside it, but the mark goes with the
// file, so a writer that comes to it by any way finds the journal and finishes the file before
// it writes it again. The mark is an extended attribute of the file, which a copy made with
// its attributes carries too. Where the file system keeps none for the file (FAT, exFAT, a
// full quota, a folder path too long for one), the mark goes into the user's own list of
// unfinished saves in the program's data folder, under the file's identity: a move within
// the disk keeps it, and the journals the list names are tried on a file moved elsewhere.

// Where the journal a mark names lies: the folder's path at the time of the write, and the
// journal's name in it.
struct MarkedJournal final {
    QByteArray folder;
    QByteArray name;
    // Set by the version before this one, under the name it gave its mark.
    bool former = false;

    QByteArray path() const;
};

// Where a mark was put; or why none could be, in which case the file is not written: the
// file system keeps no mark and the list cannot be written, there is no room for one, or
// this one, which names the journal's folder by its path, is too long for the file system.
enum class MarkSet { OnFile, Listed, Unsupported, NoRoom, TooLong };

// Marks the file open as `fileFd` as part-written by the journal `name` in `folder`; an
// error only for a failure that would fail the write itself.
Result<MarkSet> setRewriteMark(int fileFd, const MarkedJournal& journal, const QString& path);

// The journal the file's mark names, on the file or in the list; nothing for a file without
// a mark; an error when the mark cannot be read, which tells neither, and one of
// ErrorCode::MarkedPartWritten for a mark none of ours could have set.
Result<std::optional<MarkedJournal>> readRewriteMark(int fileFd, const QString& path);

// Whether the mark names the journal `name` in the folder open as `folderFd`: the folder is
// told by its identity, since the same folder may be reached through another path.
bool markNames(const MarkedJournal& mark, int folderFd, const QByteArray& name);

// Takes away every mark of the file: on it, of this version and the one before, and its
// entry in the list; false when one stays.
bool removeRewriteMark(int fileFd);
// Takes away the mark a rewrite set a moment ago where it set it; false when it stays.
bool removeOwnMark(int fileFd, MarkSet where);

// The journals the list names, for a file that carries no mark of its own: one moved to
// another disk after its save was interrupted is still proven by its bytes.
std::vector<MarkedJournal> listedJournals();
// Takes the entries that name the journal `name` in the folder open as `folderFd` out of the
// list, once the journal is gone.
void forgetListedJournal(int folderFd, const QByteArray& name);

} // namespace kalvo::detail
