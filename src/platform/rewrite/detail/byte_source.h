#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"
#include "platform/rewrite/file_rewrite.h"

namespace kalvo::detail {

// The bytes of a file, or of a file as setting right what a cut-off save left in it would leave
// it, for the code that tells what a file holds of cut-off saves: it reads either alike.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual qint64 size() const = 0;
    // The `count` bytes at `position`, fewer where the contents end; an error where a read
    // fails, which tells nothing of them.
    virtual Result<QByteArray> readAt(qint64 position, qint64 count) const = 0;
};

// The file open as `fd`, of `size` bytes as it was found; the descriptor stays the caller's.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, qint64 size, const QString& path)
        : m_fd(fd)
        , m_size(size)
        , m_path(path)
    { }

    qint64 size() const override { return m_size; }
    Result<QByteArray> readAt(qint64 position, qint64 count) const override;

private:
    int m_fd;
    qint64 m_size;
    QString m_path;
};

// Bytes put at an offset in place of a source's own.
struct BytesPut final {
    qint64 at = 0;
    QByteArray bytes;
};

// Another source's bytes, up to a size of its own, but where pieces are read from elsewhere in
// it and some bytes are put in place of its own: a file as a save that is set right leaves it.
// The other source must outlive this.
class MappedSource final : public ByteSource {
public:
    // No two pieces, nor a piece and the bytes put, nor two runs of bytes put, may overlap in
    // their targets.
    MappedSource(const ByteSource& below, qint64 size, std::vector<RewritePiece> pieces,
        std::vector<BytesPut> puts = {});

    qint64 size() const override { return m_size; }
    Result<QByteArray> readAt(qint64 position, qint64 count) const override;

private:
    const ByteSource& m_below;
    qint64 m_size;
    // In the order of their targets, both.
    std::vector<RewritePiece> m_pieces;
    std::vector<BytesPut> m_puts;
};

} // namespace kalvo::detail
