#pragma once

// Saving new contents over a user's file in its place, so that a save cut off at any moment is
// set right by the next: rewriteUserFile writes a record of the save into the file as it goes,
// and the next rewrite, or the reader's look at the file, finishes or undoes it. What lies in
// detail/ is the module's own: the record's layout, how one is found and trusted, the steps,
// the lock and the sources of the new bytes.

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

struct stat;

namespace kalvo {

namespace detail {
class ByteSource;
class RecordChain;
} // namespace detail

// Steps a test may hook into; a program leaves them empty.
struct RewriteHooks final {
    // Runs when the new contents are put together, just before the file is written.
    std::function<void()> beforeWrite;
    // Runs right after the first write to the file.
    std::function<void()> afterFirstWrite;
    // Runs before each call that changes the file, also those that set right what a cut-off
    // save left; where it says false, that call fails as on a disk that stopped writing.
    std::function<bool()> beforeChange;
};

// A run of bytes: `length` bytes for offset `target`, found at `source`.
struct RewritePiece final {
    qint64 target = 0;
    qint64 source = 0;
    qint64 length = 0;
};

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
FileSnapshot takeFileSnapshot(const struct stat& info);

// What writing over a damaged file could not set right, which a save over it all the same
// says: the first bytes that the cut-off save's header lay over, whose only copy went with its
// trailer, are zeros; or bytes that the cut-off save put past the song stay, as nothing tells
// them from the song's or they may hold the only copy of it.
struct WrittenOverLeft final {
    bool firstBytesLost = false;
    bool saveBytesKept = false;

    bool any() const { return firstBytesLost || saveBytesKept; }
    WrittenOverLeft& operator|=(const WrittenOverLeft& other)
    {
        firstBytesLost = firstBytesLost || other.firstBytesLost;
        saveBytesKept = saveBytesKept || other.saveBytesKept;
        return *this;
    }
};

// The new contents of a file as a rewrite puts them together: bytes for an offset of the
// file, and ranges of the file as it is now for another offset, a few dozen pieces at most;
// no two of them may overlap in the file. Bytes nobody puts keep their old value (zeros past
// the old end); the file keeps its size unless another is set.
class NewFileContents final {
public:
    NewFileContents(qint64 size, const QString& path);

    Result<void> put(qint64 offset, QByteArrayView bytes);
    Result<void> copy(qint64 from, qint64 length, qint64 to);
    void setSize(qint64 size) { m_size = size; }
    // The size of the contents the rewrite starts from: the file's, or less where the file still
    // ends in the record of a save that was finished but for its cut, which goes with this one.
    qint64 oldSize() const { return m_oldSize; }
    // Whether the rewrite first set right what a cut-off save left of this file: finished it,
    // or took the save's header and trailer away where it was told to write over it. The
    // file then holds what a reader was shown of it, where the reader found what the save
    // found, and snapshotBeforeFinishing tells the file as it was before.
    bool finishedInterruptedSave() const { return m_finishedFirst; }
    const FileSnapshot& snapshotBeforeFinishing() const { return m_beforeFinishing; }
    // Whether what was set right first was a damaged file, written over as it was, and what
    // that could not set right.
    bool wroteOverDamagedFile() const { return m_wroteOver; }
    const WrittenOverLeft& writtenOverLeft() const { return m_writtenOverLeft; }

    // For the rewrite that hands these out: what was put, with the bytes of a put piece or
    // where a copied one lies in the file now, and the file's new size.
    struct Piece final {
        qint64 target = 0;
        // -1 for bytes put.
        qint64 from = -1;
        qint64 length = 0;
        QByteArray bytes;
    };
    const std::vector<Piece>& pieces() const { return m_pieces; }
    qint64 size() const { return m_size; }
    void setFinishedFirst(const FileSnapshot& before, bool wroteOver, const WrittenOverLeft& left = {});

private:
    Result<void> add(Piece piece);

    qint64 m_oldSize;
    qint64 m_size;
    QString m_path;
    std::vector<Piece> m_pieces;
    bool m_finishedFirst = false;
    bool m_wroteOver = false;
    WrittenOverLeft m_writtenOverLeft;
    FileSnapshot m_beforeFinishing;
};

// Whether a rewrite may write over a file that a cut-off save left part-written where
// nothing can finish it, its bytes cut or changed since: not unless the user says so.
enum class UnfinishableFile { Refuse, WriteOver };

// Puts the new contents of the file open as `fileFd` (for reading) together.
using RewriteFunction = std::function<Result<void>(int fileFd, NewFileContents& contents)>;

// Rewrites a user's file in place, so that it keeps its inode and with it its hard links,
// owner, permissions, extended attributes and ACLs; it keeps its access and modification
// times to the nanosecond too. A link is followed, so the file it points to gets the new
// contents. A file without any write permission (the read-only attribute) is refused, also
// for a user the system would let write it.
//
// Everything that a save cut off at any moment needs to be told and finished lies in the
// file's own bytes, so that it travels with every copy of the file, onto any disk, by any
// tool, and nothing lies beside it: first a record right after the song, and a trailer past
// all the rewrite writes, say what is to be done and keep the old and new first bytes, and a
// header over the first bytes says that the file's end is the rewrite's and where that record
// lies; then the new contents are staged past both the old and the new end, the header says
// the file is part-written, the staged bytes are copied into place, the new first bytes put in
// and the file cut to its new size. A failure before the staged bytes are complete (a full
// disk, a file-size limit, a file changed meanwhile) puts the old first bytes back and cuts the
// file back, byte for byte as it was, or where the disk fails that too, leaves that to the next
// rewrite. A later rewrite of the file, through any of its names or any copy, first finishes
// what it finds: it copies the staged bytes of a part-written file into place, and cuts a file
// whose staging was not complete back to its old size, or one whose new bytes are all in place
// to its new size, the newest record first, until none is left. A header or trailer whose file
// was cut or changed since, or that another program moved to where tag tools put their tags
// (after ID3v2 tags at the start, before or behind whatever was appended at the end), fails
// with ErrorCode::Unfinishable before a byte changes, unless `unfinishable` says to write over
// it as it is: where the header and the record after the song are whole, around the other
// program's tags or with the file's end cut, the cut-off save is finished or cut back as their
// trailer says; else the header's place gets back the first bytes the trailer keeps, or zeros
// where nothing keeps them; and all that the save put past the song goes, before the file is
// rewritten. That write-over is a rewrite of its own, whose record lies after the one it writes
// over and holds all it does, so that a later rewrite finishes it or puts the file back byte
// for byte before it decides anything again. A record counts only where a save of this file
// could have left it, where the song's last bytes are those it recorded, and where all it takes
// away past the song is its own save's: what lies between a header of its own and its trailer,
// or the trailer and the record after the song, else every byte of it accounted for. What a
// write-over could not set right, NewFileContents tells, and until a rewrite has said it, the
// file keeps it: the write-over's record goes only with the end of the rewrite after it. The
// file's times are kept where the system lets them be set; where it does not, the file keeps
// the time of its writing. Nothing is synced: a power cut may leave what the disk had not yet
// written.
//
// A writer holds a lock on the file through the whole rewrite, which every name of it
// shares: a rewrite of a file that another process is rewriting waits a moment for it to end,
// then fails. A disk that keeps no locks is not written.
Result<void> rewriteUserFile(const QString& path, const RewriteFunction& write,
    const RewriteHooks& hooks = {}, UnfinishableFile unfinishable = UnfinishableFile::Refuse);

// A file as its next rewrite will find it once it has set right what cut-off saves left in
// it, for a reader that wants what the file holds: where no save was cut off, the file as it
// is.
class FinishedContents final {
public:
    enum class State {
        Whole,
        // A save was cut off once its new contents were complete: the file reads as that save
        // leaves it, and the next rewrite finishes it.
        CutOff,
        // A save was cut off before its new contents were complete: the file reads as it was
        // before, and the next rewrite puts it back so.
        CutOffEarly,
        // A save was cut off, and the file was cut or changed since, or a save over such a
        // file was cut off before it could be finished: it reads as writing over it leaves it,
        // without the saves' headers and trailers.
        Damaged,
    };

    // Whether a save was cut off, before or after its new contents were complete: the next
    // rewrite sets the file right.
    static bool isCutOff(State state);

    // Reads the ends of the file open as `fd`, of `size` bytes; the descriptor stays the
    // caller's and must outlive this.
    FinishedContents(int fd, qint64 size);
    ~FinishedContents();
    FinishedContents(const FinishedContents&) = delete;
    FinishedContents& operator=(const FinishedContents&) = delete;

    State state() const { return m_state; }
    qint64 size() const { return m_size; }
    // Appends up to `count` bytes from `position` of the finished contents to `bytes`; fewer
    // where they end or a read fails.
    void read(qint64 position, qint64 count, QByteArray& bytes) const;

private:
    // Appends the bytes from `position` to `end` of a whole file where the ends read to tell it
    // hold them all.
    bool readKept(qint64 position, qint64 end, QByteArray& bytes) const;

    int m_fd;
    // The file as the records' views read it, where it holds any records.
    std::unique_ptr<detail::ByteSource> m_file;
    // Every record the file holds, where it holds any, and what setting them right leaves.
    std::unique_ptr<detail::RecordChain> m_records;
    State m_state = State::Whole;
    qint64 m_size;
    // A whole file's first and last bytes, read to tell it, which a reader asks for next.
    QByteArray m_head;
    QByteArray m_tail;
};

} // namespace kalvo
