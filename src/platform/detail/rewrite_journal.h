#pragma once

#include <ctime>
#include <functional>
#include <optional>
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
// finishes the work. Layout: a header, the bytes of the pieces one after the other, and a
// trailer that names the file and where each piece goes; the trailer ends the journal and
// is written last, so a journal cut short has none.

// What a complete journal says: which file (by its name in the folder and its identity),
// its new size, its pieces, and the times it keeps.
struct JournalRecord final {
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray name;
    qint64 size = 0;
    timespec accessTime {};
    timespec modificationTime {};
    std::vector<RewritePiece> pieces;
};

inline constexpr qint64 JournalHeaderSize = 16;
QByteArray journalHeader();
QByteArray journalTrailer(const JournalRecord& record);

// The record of a complete journal; nothing for one cut short or for another file.
std::optional<JournalRecord> readJournal(int journalFd);
// Whether the file begins as a journal does, complete or not.
bool beginsAsJournal(int journalFd);

// Writes the journal's pieces into the file open as `fileFd`, sets its size and puts back
// its times. The bytes past the file's end go first, so that a full disk or a file-size
// limit stops the work before any old byte is overwritten; `touched` tells whether the
// file lost old bytes before a failure.
Result<void> applyJournal(int journalFd, int fileFd, const JournalRecord& record, const QString& path,
    const std::function<void()>& afterFirstWrite, bool& touched);

// A positioned write that goes on after a short count.
Result<void> writeAt(int fd, QByteArrayView bytes, qint64 offset, const QString& path);
// Copies without holding the bytes in memory; the kernel copies when it can.
Result<void> copyRange(int from, qint64 start, qint64 length, int to, qint64 target, const QString& path);

} // namespace kalvo::detail
