#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo {

// Steps a test may hook into; a program leaves them empty.
struct RewriteHooks final {
    // Runs when the new bytes are complete beside the file, just before the file is written.
    std::function<void()> beforeWrite;
    // Runs after the first old bytes of the file were overwritten.
    std::function<void()> afterFirstWrite;
};

// One run of a file's new bytes: `length` bytes for offset `target` of the file, kept at
// `source` in the journal.
struct RewritePiece final {
    qint64 target = 0;
    qint64 source = 0;
    qint64 length = 0;
};

// The new contents of a file as a rewrite puts them together: bytes for an offset of the
// file, and ranges of the file as it is now for another offset; no two of them may overlap
// in the file. Bytes nobody puts keep their old value; the file keeps its size unless
// another is set. Everything put goes straight to the journal beside the file.
class NewFileContents final {
public:
    NewFileContents(int fileFd, int journalFd, qint64 size, const QString& path, bool finishedFirst = false);

    Result<void> put(qint64 offset, QByteArrayView bytes);
    Result<void> copy(qint64 from, qint64 length, qint64 to);
    void setSize(qint64 size) { m_size = size; }
    // Whether the rewrite first finished what an interrupted save left of this file: what
    // was read of the file before is out of date.
    bool finishedInterruptedSave() const { return m_finishedFirst; }

    // For the rewrite that hands these out: what was put and the file's new size;
    // keepOldBytes puts the old bytes of every range the pieces overwrite in the journal
    // too, and oldBytes tells where (`length` bytes of the file at `target` lie at
    // `source`); close ends the journal with its trailer.
    const std::vector<RewritePiece>& pieces() const { return m_pieces; }
    qint64 size() const { return m_size; }
    Result<void> keepOldBytes();
    const std::vector<RewritePiece>& oldBytes() const { return m_oldBytes; }
    Result<void> close(QByteArrayView trailer);

private:
    Result<void> flush();
    // Adds bytes to those gathered for the journal's end; where they will lie.
    Result<qint64> gather(QByteArrayView bytes);
    // Puts `length` bytes of the file at `from` at the journal's end; where they lie.
    Result<qint64> appendFileRange(qint64 from, qint64 length);

    // A range of the file as it is now, copied to `source` in the journal.
    struct CopiedRange final {
        qint64 from = 0;
        qint64 source = 0;
        qint64 length = 0;
    };

    int m_fileFd;
    int m_journalFd;
    qint64 m_oldSize;
    qint64 m_size;
    QString m_path;
    // Bytes not yet written to the journal, which they are to continue at m_written.
    QByteArray m_pending;
    qint64 m_written = 0;
    std::vector<RewritePiece> m_pieces;
    std::vector<CopiedRange> m_copies;
    std::vector<RewritePiece> m_oldBytes;
    bool m_finishedFirst;
};

// Whether a rewrite may write a file that an interrupted save left marked as part-written
// while nothing can finish it (its journal is gone or does not prove the file its own, or
// the mark is none of ours): not unless the user says so, and then the mark goes.
enum class UnfinishedMark { Refuse, Remove };

// Puts the new contents of the file open as `fileFd` (for reading) together.
using RewriteFunction = std::function<Result<void>(int fileFd, NewFileContents& contents)>;

// Rewrites a user's file in place, so that it keeps its inode and with it its hard links,
// owner, permissions, extended attributes and ACLs; it keeps its access and modification
// times to the nanosecond too. A link is followed, so the file it points to gets the new
// contents. A file without any write permission (the read-only attribute) is refused, also
// for a user the system would let write it.
//
// The new bytes first go to a journal, a hidden file in the file's folder named after the
// file's inode, and only then into the file. A failure before the file is touched (a full
// disk, a file-size limit, a folder that cannot be written, a file changed meanwhile) leaves
// it byte for byte as it was and removes the journal. While the file is part-written, the
// journal holds it by a hard link of its own beside it, and the file carries a mark naming
// the journal (an extended attribute, or where the file system keeps none for it an entry
// in the user's list of unfinished saves; where neither can be set, the file is not
// written). A writer holds a lock on the file and one on its journal, which tell a live
// writer from a killed one: a rewrite of a file that another process is rewriting, through
// any of its names, waits a moment for it to end, then fails; one moment for all it waits
// for. A disk that keeps no locks is not written.
//
// When the writer is killed, or a write fails after the file lost old bytes, the journal
// stays, and the next rewrite of the file, or any rewrite in the journal's folder, settles
// it. The one rule of a journal left behind: it finishes every file it can reach that it
// proves part-written by it (its own file by its inode and birth time; a file moved, copied
// or renumbered by a disk by its old bytes with a beginning of the new ones over them), and a
// file finished or told whole (its bytes those of the write, old or new, and tied to it by
// its mark or its link) loses its mark; then
// - it goes once its own file was found under a name of the user's, another file was proven
//   its own, or the file at its name holds the write whole: with it go its link and the
//   entries of the list that name it;
// - it waits, its link gone, where no file of its own is left in its reach under a name of
//   the user's (the user removed the file, or moved it where only its mark leads back): it
//   stops no save, and goes with the save of a file its bytes prove its own, or when the
//   user removes it;
// - it is kept, and a save of a file it may be for fails with a word, while a file it found
//   or the journal itself cannot be read or written now (a read-only file, too many open
//   files, another writer).
// A journal whose write never began (it was cut short, or never marked as begun) goes at
// once; one marked as ended once every byte was in the file ties a whole file with a mark of
// ours to itself. A file whose mark names a journal that is not where the mark says, or one that does
// not prove the file its own, fails with ErrorCode::MarkedPartWritten, unless `unfinished`
// says to write over it. Entries of another user's at a journal's or a link's name are never
// read, followed, written or removed: one at a journal's name stops only a save of the file
// of that inode, and one at a link's name is taken for no link.
Result<void> rewriteUserFile(const QString& path, const RewriteFunction& write,
    const RewriteHooks& hooks = {}, UnfinishedMark unfinished = UnfinishedMark::Refuse);

// The identity and state of a file at one moment, to tell later whether it was changed.
struct FileSnapshot final {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileSnapshot&) const = default;
};

// The snapshot of the regular file at `path` (after following links); a size of -1 when it
// cannot be read.
FileSnapshot takeFileSnapshot(const QString& path);
FileSnapshot takeFileSnapshot(int fd);

} // namespace kalvo
