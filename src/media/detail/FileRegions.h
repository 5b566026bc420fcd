#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "platform/rewrite/file_rewrite.h"

namespace kalvo {

// A few regions of an open file, each read in one go: the regions at the start of the
// file grow one buffer, so a reader that asks for a header and then for what it announces
// reads those bytes once; a region further on is read on its own. The length is the one the
// caller took when it opened the file: a file that shrinks since gives fewer bytes, never
// bytes from before.
class FileRegions final {
public:
    // Reads the file through `contents`, which must outlive the reader: a part-written file is
    // read as its save will leave it.
    explicit FileRegions(const FinishedContents& contents)
        : m_contents(contents)
    { }

    qint64 length() const { return m_contents.size(); }
    // Reads the start of the file up to `end` (at most the length) in one go, for a reader
    // about to ask for it piece by piece.
    void readStartUpTo(qint64 end);
    // Up to `count` bytes from `position`, fewer where the file ends; valid until the next
    // call.
    QByteArrayView bytesAt(qint64 position, qint64 count);
    // As bytesAt, but only the leading part that the start of the file read so far holds:
    // nothing is read.
    QByteArrayView heldAt(qint64 position, qint64 count) const;

private:
    // Appends up to `count` bytes from `position` to `bytes`.
    void append(qint64 position, qint64 count, QByteArray& bytes) const;

    const FinishedContents& m_contents;
    QByteArray m_start;
    QByteArray m_elsewhere;
};

} // namespace kalvo
