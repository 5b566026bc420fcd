/*
 * Copies byte ranges out of a regular file through a small least-recently-used page cache. readAt
 * splits a request at page boundaries, and page finds each piece in memory or loads it with pread.
 * The size is taken once, at open, and bounds later reads; before a successful open, reads give 0
 * bytes.
 */
#include "media/detail/PagedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/file_system.h"

namespace kalvo {

PagedFile::~PagedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<void> PagedFile::open(const QString& path)
{
    // O_NONBLOCK keeps a FIFO put in the file's place after the caller's check from
    // blocking the open; fstat then refuses everything that is not a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno, path);
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegularFileError(path);
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

const PagedFile::Page* PagedFile::page(std::uint64_t index)
{
    ++m_useCounter;
    // Unfilled pages keep lastUse 0 while the counter starts at 1, so they are used up before a
    // loaded page is replaced.
    Page* oldest = &m_pages[0];
    for (Page& candidate : m_pages) {
        if (candidate.index == index) {
            candidate.lastUse = m_useCounter;
            return &candidate;
        }
        if (candidate.lastUse < oldest->lastUse)
            oldest = &candidate;
    }
    oldest->bytes.resize(PageSize);
    qsizetype filled = 0;
    const off_t start = static_cast<off_t>(index * PageSize);
    // pread may return fewer bytes than asked, so it is repeated until the page is full, the file
    // ends or an error other than an interruption occurs.
    while (filled < oldest->bytes.size()) {
        const ssize_t got = ::pread(m_fd, oldest->bytes.data() + filled, PageSize - filled, start + filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    // The size marks how much of the page is valid; the file's last page is usually short.
    oldest->bytes.resize(filled);
    oldest->index = index;
    oldest->lastUse = m_useCounter;
    return oldest;
}

std::size_t PagedFile::readAt(std::uint64_t pos, char* out, std::size_t count)
{
    if (m_fd < 0)
        return 0;
    std::size_t copied = 0;
    // Ten bytes at 16380 take 4 from page 0 (offset 16380), then 6 from the start of page 1.
    while (copied < count && pos < m_size) {
        const Page* p = page(pos / PageSize);
        const std::uint64_t offset = pos % PageSize;
        if (offset >= static_cast<std::uint64_t>(p->bytes.size()))
            break; // the file shrank since it was opened
        const std::size_t n = std::min<std::size_t>(count - copied, p->bytes.size() - offset);
        std::memcpy(out + copied, p->bytes.constData() + offset, n);
        copied += n;
        pos += n;
    }
    return copied;
}

} // namespace kalvo
