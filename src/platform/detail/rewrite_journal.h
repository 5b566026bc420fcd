#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/Result.h"
#include "platform/file_rewrite.h"

namespace kalvo::detail {

// The journal of a rewrite in place: a hidden file beside the one rewritten that holds
// every byte the file is to receive, complete before the file is touched. A process killed
// while it writes the file leaves the journal, from which the next writer in that folder
// finishes the work. Its writer holds a lock on it (flock) from right after making it until
// after it has no name, so that a journal whose lock is free is one whose writer is gone,
// or an empty one its writer is about to lock (see Claim).
// Layout: a header, a slot for the mark that the file's writing began, the bytes of the
// pieces one after the other, the old bytes of the ranges the pieces overwrite, and a
// trailer that names the file, says where each piece goes and where the old bytes of each
// range lie. The trailer is written last, so a journal cut short has none; the mark is set
// by one small write once the journal is complete, just before the first byte goes into the
// file, so a journal without it belongs to a write that never touched its file. The mark
// also tells whether the journal holds its file by a hard link of its own beside it (see
// songLinkNameOf), made before the mark: such a journal reaches its file whatever becomes of
// the file's other names.

// What a complete journal says: which file (by its name in the folder and its identity),
// its old and new size, its pieces, where the old bytes they overwrite are kept, and the
// times it keeps.
struct JournalRecord final {
    quint64 device = 0;
    quint64 inode = 0;
    // The file system hands a freed inode number to the next new file; the birth time
    // tells the two apart where the file system keeps one ({0, 0} where it keeps none).
    timespec birthTime {};
    QByteArray name;
    qint64 oldSize = 0;
    qint64 size = 0;
    timespec accessTime {};
    timespec modificationTime {};
    std::vector<RewritePiece> pieces;
    // `length` old bytes of the file at `target` lie in the journal at `source`.
    std::vector<RewritePiece> oldBytes;
    // How far the write got: a journal whose file's writing never began proves nothing.
    enum class Begun {
        No,
        // Begun with the file held by the journal's own link to it.
        Held,
        // Begun without such a link: none could be made, or the journal's version made none.
        Unheld,
        // Every byte is in the file: what is left is taking away the file's mark, the
        // journal and its link.
        Ended,
    };
    Begun begun = Begun::No;
};

// The name of the journal of the file of inode `inode`: a file keeps its inode when it is
// renamed, and no two files of a folder have it at once, so the name claims the file, and a
// writer finds the journal another writer left for it without reading the folder. Where a
// journal waits under that name for a file that had the number before (see
// settleJournalFiles), a later file's journal takes the next free `generation`.
inline constexpr char JournalPrefix[] = ".kalvo-rewrite-";
QByteArray journalNameOf(quint64 inode, int generation = 0);
// The inode a journal name of journalNameOf is for; 0 for any other name.
quint64 inodeOfJournalName(const QByteArray& name);
// Whether the name is one of a journal: journalNameOf's, or ".NAME.kalvo-PID-NUMBER" of
// the versions that named a journal after its writer's process.
bool isJournalName(const QByteArray& name);

// The name of the hard link by which the journal of the file of inode `inode` holds its
// file while the file is part-written: whatever the user does with the file's other names,
// the journal still finds the file through it, and finishing it there mends every name.
QByteArray songLinkNameOf(quint64 inode);
bool isSongLinkName(const QByteArray& name);
// The inode a link name of songLinkNameOf is for; 0 for any other name.
quint64 inodeOfSongLinkName(const QByteArray& name);

// The name the version before gave a journal before it had one of journalNameOf: a file
// locked from its making, which a writer killed before it named the journal left empty.
inline constexpr char DraftPrefix[] = ".kalvo-draft-";
bool isDraftName(const QByteArray& name);

// Where the pieces' bytes begin: after the header and the mark's slot.
inline constexpr qint64 JournalDataStart = 32;
// The header with the mark's slot still empty.
QByteArray journalHeader();
QByteArray journalTrailer(const JournalRecord& record);
// Marks a complete journal as one whose file is being written, held by its link or not, or
// as one whose file was written whole.
Result<void> markWritingBegun(int journalFd, JournalRecord::Begun begun, const QString& path);

// The record of a complete journal, whether its file's writing began or not; nothing for one
// cut short, one of the first layout (which keeps no proof of its file) or for another file;
// an error when a read fails, which tells none of these.
Result<std::optional<JournalRecord>> readJournal(int journalFd);
// Whether the file begins as a journal of any layout does, complete or not.
bool beginsAsJournal(int journalFd);

// The birth time of the file open as `fd`; {0, 0} where the file system keeps none.
timespec birthTimeOf(int fd);

// What a file holds of a journal's write, told by its bytes alone.
enum class WriteState {
    // Anything else: another file, or the file changed since.
    Other,
    // The old bytes whole, at the old size: the write never reached it, or the user put it back.
    Old,
    // The old bytes with a beginning of the writes made over them, in the order they are made.
    Part,
    // Every new byte, at the new size.
    New,
};
// What the file open as `fileFd` holds of the journal's write; nothing when the file or the
// journal cannot be read, which tells none of these. Bytes alone prove a file the journal's
// only where it is Part: a whole file, old or new, may be any file of those bytes.
std::optional<WriteState> writeStateOf(int journalFd, int fileFd, const JournalRecord& record);

// Whether the file open as `fd`, described by `info`, is the one the journal records: its
// inode and birth time, on the journal's device `journalDevice` (a removable disk mounted
// again gets another device number than the one recorded, and the journal lies beside its
// file) or the recorded one.
bool isRecordedFile(int fd, const struct stat& info, dev_t journalDevice, const JournalRecord& record);

// Writes the journal's pieces into the file open as `fileFd`, sets its size and puts back
// its times. The bytes past the file's end go first, so that a full disk or a file-size
// limit stops the work before any old byte is overwritten; `touched` tells whether the
// file lost old bytes before a failure.
Result<void> applyJournal(int journalFd, int fileFd, const JournalRecord& record, const QString& path,
    const std::function<void()>& afterFirstWrite, bool& touched);

// Copies without holding the bytes in memory; the kernel copies when it can.
Result<void> copyRange(int from, qint64 start, qint64 length, int to, qint64 target, const QString& path);

} // namespace kalvo::detail
