#include "media/detail/FileHead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/file_system.h"

namespace kalvo {

FileHead::~FileHead()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> FileHead::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno, path);
    m_fd = fd;
    return {};
}

void FileHead::noteEnd(std::uint64_t end) const
{
    m_knownBytes = end;
    m_sizeKnown = true;
}

std::uint64_t FileHead::size() const
{
    if (!m_sizeKnown) {
        struct stat info { };
        // Only a regular file has a size to read up to; anything else reads as empty.
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            noteEnd(std::max(m_knownBytes, static_cast<std::uint64_t>(info.st_size)));
        else
            noteEnd(0);
    }
    return m_knownBytes;
}

std::uint64_t FileHead::available(std::uint64_t pos, std::uint64_t count)
{
    const auto known = [&] { return count <= m_knownBytes && pos <= m_knownBytes - count; };
    if (known())
        return count;
    // Near what was read, reading the page of the range's last byte answers as well as
    // asking for the size, and serves the read that follows.
    if (!m_sizeKnown && count > 0 && pos < m_knownBytes + PageSize * PageCount
        && count <= PageSize * PageCount) {
        (void)page((pos + count - 1) / PageSize);
        if (known())
            return count;
    }
    const std::uint64_t end = size();
    return pos >= end ? 0 : std::min(count, end - pos);
}

const FileHead::Page& FileHead::page(std::uint64_t index)
{
    ++m_useCounter;
    Page* oldest = &m_pages[0];
    for (Page& candidate : m_pages) {
        if (candidate.index == index) {
            candidate.lastUse = m_useCounter;
            return candidate;
        }
        if (candidate.lastUse < oldest->lastUse)
            oldest = &candidate;
    }
    const std::uint64_t start = index * PageSize;
    ssize_t got = 0;
    do
        got = ::pread(m_fd, oldest->bytes.data(), PageSize, static_cast<off_t>(start));
    while (got < 0 && errno == EINTR);
    // A regular file reads short only at its end; what cannot be read (a folder, a FIFO)
    // ends where it starts.
    const std::size_t filled = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (filled == PageSize) {
        if (!m_sizeKnown)
            m_knownBytes = std::max(m_knownBytes, start + filled);
    } else if (filled > 0 || start <= m_knownBytes) {
        noteEnd(start + filled);
    } else {
        // Nothing at a page beyond the bytes known: the end lies somewhere before it, and
        // asking for the size settles where.
        (void)size();
    }
    oldest->index = index;
    oldest->filled = filled;
    oldest->lastUse = m_useCounter;
    return *oldest;
}

std::size_t FileHead::readAt(std::uint64_t pos, char* out, std::size_t count)
{
    if (m_fd < 0)
        return 0;
    std::size_t copied = 0;
    while (copied < count && !(m_sizeKnown && pos >= m_knownBytes)) {
        const Page& p = page(pos / PageSize);
        const std::size_t offset = pos % PageSize;
        if (offset >= p.filled)
            break;
        const std::size_t n = std::min(count - copied, p.filled - offset);
        std::memcpy(out + copied, p.bytes.data() + offset, n);
        copied += n;
        pos += n;
    }
    return copied;
}

std::size_t HeadedFile::readAt(std::uint64_t pos, char* out, std::size_t count)
{
    const auto headBytes = static_cast<std::uint64_t>(m_head.size());
    if (pos <= headBytes && count <= headBytes - pos) {
        std::memcpy(out, m_head.data() + pos, count);
        return count;
    }
    if (!m_restOpen)
        m_restOpen = static_cast<bool>(m_rest.open(m_path));
    if (*m_restOpen)
        return m_rest.readAt(pos, out, count);
    if (pos >= headBytes)
        return 0;
    const std::size_t n = static_cast<std::size_t>(headBytes - pos);
    std::memcpy(out, m_head.data() + pos, n);
    return n;
}

} // namespace kalvo
