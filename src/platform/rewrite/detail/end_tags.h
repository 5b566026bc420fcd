#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "platform/rewrite/detail/byte_source.h"

namespace kalvo::detail {

// The first and last bytes of a file, read once, and any other bytes near its ends read as
// they are asked for; without a source, only the bytes held.
class FileEnds final {
public:
    FileEnds(const ByteSource* source, qint64 size, QByteArrayView head, QByteArrayView tail)
        : m_source(source)
        , m_size(size)
        , m_head(head)
        , m_tail(tail)
    { }

    qint64 size() const { return m_size; }
    // The `count` bytes at `position`; fewer where the file ends or a read fails. Valid until
    // the next call.
    QByteArrayView at(qint64 position, qint64 count) const;
    // The same ends, read no further.
    FileEnds held() const { return FileEnds(nullptr, m_size, m_head, m_tail); }

private:
    const ByteSource* m_source;
    qint64 m_size;
    QByteArrayView m_head;
    QByteArrayView m_tail;
    // Bytes read for a call that the head and the tail do not hold.
    mutable QByteArray m_read;
};

// The length of the ID3v2 tag whose header `bytes` begin with (ID3v2.4 section 3.1, a footer
// counted too), however much of it they hold; 0 where they begin with none.
qint64 id3v2TagLength(QByteArrayView bytes);

// Where the ID3v2 tags that begin the file end (ID3v2.4 section 3.1, a footer counted too): 0
// where it begins with none. A tag tool that puts a tag before a file that holds none puts it
// there, before whatever the file began with.
qint64 endOfLeadingTags(const FileEnds& file);

// Where the tags that end the file begin: an ID3v1 record with or without its extended block
// before it, an APEv2 tag (told by its footer), an ID3v2.4 tag with its footer, and Lyrics3
// v2 and v1 blocks, in any order; the file's size where it ends with none. Tag tools append
// these to a file that does not end with them. A block is stepped over only where what its
// size points at holds as its start: a size that reaches into the audio before it, or into
// whatever else lies there, would hide those bytes, so the walk stops at such a block.
qint64 startOfTrailingTags(const FileEnds& file);

} // namespace kalvo::detail
