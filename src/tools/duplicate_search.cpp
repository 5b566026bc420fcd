#include "tools/duplicate_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QSet>

#include "platform/FileDescriptor.h"

namespace kalvo {

namespace {

// The first block tells most files of one size apart without reading them whole.
constexpr std::int64_t FirstBlockSize = 4096;
constexpr std::int64_t ReadBlockSize = 64 * 1024;

bool pathLess(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// One candidate opened for reading: a regular file that still has its listed size.
class CandidateReader final {
public:
    CandidateReader(const QString& path, std::int64_t size)
        // O_NONBLOCK: a FIFO put in the file's place must not block the search.
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
        , m_size(size)
    {
        m_ok = m_fd.get() >= 0 && hasListedSize();
        if (m_ok)
            ::posix_fadvise(m_fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    bool ok() const { return m_ok; }

    // Still a regular file of the listed size.
    bool hasListedSize() const
    {
        struct stat info { };
        return ::fstat(m_fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == m_size;
    }

    // Reads exactly `length` bytes at the reading place and moves past them, or fails (the
    // file shrank or could not be read).
    bool read(char* buffer, std::int64_t length)
    {
        while (length > 0) {
            const ssize_t got = ::pread(m_fd.get(), buffer, static_cast<size_t>(length), m_position);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return m_ok = false;
            buffer += got;
            length -= got;
            m_position += got;
        }
        return true;
    }

    void skipTo(std::int64_t offset) { m_position = offset; }

    // Where the file's data starts at or after `offset`: the bytes before it lie in a hole
    // and read as zeros. The end of the file when only a hole follows; `offset` itself where
    // the file system cannot tell holes.
    std::int64_t dataFrom(std::int64_t offset)
    {
        if (offset < m_dataEnd)
            return offset;
        const off_t data = ::lseek(m_fd.get(), offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                return m_size;
            m_dataEnd = m_size;
            return offset;
        }
        if (data > offset)
            return std::min<std::int64_t>(data, m_size);
        const off_t hole = ::lseek(m_fd.get(), offset, SEEK_HOLE);
        m_dataEnd = hole > offset ? hole : m_size;
        return offset;
    }

private:
    FileDescriptor m_fd;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    // The data known to run up to here, so that reading on asks the file system nothing.
    std::int64_t m_dataEnd = 0;
    bool m_ok = false;
};

enum class Comparison { Same, Different, FirstUnreadable, SecondUnreadable, Stopped };

Comparison compareContents(
    const DuplicateCandidate& a, const DuplicateCandidate& b, const SearchProgress& keepGoing)
{
    CandidateReader first(a.path, a.size);
    if (!first.ok())
        return Comparison::FirstUnreadable;
    CandidateReader second(b.path, b.size);
    if (!second.ok())
        return Comparison::SecondUnreadable;
    QByteArray left(ReadBlockSize, Qt::Uninitialized);
    QByteArray right(ReadBlockSize, Qt::Uninitialized);
    for (std::int64_t done = 0; done < a.size;) {
        if (keepGoing && !keepGoing())
            return Comparison::Stopped;
        // Where both files lie in a hole they hold zeros alike, so a sparse file of any size
        // costs only the reading of its data.
        const std::int64_t zerosEnd = std::min(first.dataFrom(done), second.dataFrom(done));
        if (zerosEnd > done) {
            done = zerosEnd;
            first.skipTo(done);
            second.skipTo(done);
            continue;
        }
        const std::int64_t length = std::min(ReadBlockSize, a.size - done);
        if (!first.read(left.data(), length))
            return Comparison::FirstUnreadable;
        if (!second.read(right.data(), length))
            return Comparison::SecondUnreadable;
        if (std::memcmp(left.constData(), right.constData(), static_cast<size_t>(length)) != 0)
            return Comparison::Different;
        done += length;
    }
    // A file cut short behind a skipped hole must not pass for equal.
    if (!first.hasListedSize())
        return Comparison::FirstUnreadable;
    if (!second.hasListedSize())
        return Comparison::SecondUnreadable;
    return Comparison::Same;
}

// The search over the files of one size; `members` index into `files`.
class SizeGroupSearch final {
public:
    SizeGroupSearch(const std::vector<DuplicateCandidate>& files, const SearchProgress& keepGoing)
        : m_files(files)
        , m_keepGoing(keepGoing)
    { }

    bool stopped() const { return m_stopped; }

    // The groups among `members` (ascending in path order), each in descending path order.
    std::vector<QStringList> groupsOf(const std::vector<int>& members)
    {
        std::vector<QStringList> groups;
        const std::int64_t size = m_files[members.front()].size;
        if (size == 0) {
            // Empty files are identical at once; only a file that is gone or has grown is left out.
            std::vector<int> present;
            for (int member : members)
                if (CandidateReader(m_files[member].path, 0).ok())
                    present.push_back(member);
            addGroup(groups, present);
            return groups;
        }
        for (std::vector<int>& bucket : byFirstBlock(members)) {
            if (m_stopped)
                break;
            if (bucket.size() < 2)
                continue;
            if (size <= FirstBlockSize)
                addGroup(groups, bucket); // the first block held the whole file
            else if (bucket.size() == 2)
                byComparison(groups, bucket);
            else
                for (std::vector<int>& same : byContentHash(bucket))
                    if (same.size() > 1 && !m_stopped)
                        byComparison(groups, same);
        }
        return groups;
    }

private:
    bool goOn()
    {
        if (!m_stopped && m_keepGoing && !m_keepGoing())
            m_stopped = true;
        return !m_stopped;
    }

    void addGroup(std::vector<QStringList>& groups, const std::vector<int>& ascending)
    {
        if (ascending.size() < 2)
            return;
        QStringList group;
        for (auto it = ascending.rbegin(); it != ascending.rend(); ++it)
            group.push_back(m_files[*it].path);
        groups.push_back(group);
    }

    // Buckets of members whose first blocks are equal, each kept in ascending order.
    std::vector<std::vector<int>> byFirstBlock(const std::vector<int>& members)
    {
        QHash<QByteArray, std::vector<int>> buckets;
        for (int member : members) {
            if (!goOn())
                break;
            const DuplicateCandidate& file = m_files[member];
            CandidateReader reader(file.path, file.size);
            QByteArray block(std::min(FirstBlockSize, file.size), Qt::Uninitialized);
            if (reader.ok() && reader.read(block.data(), block.size()))
                buckets[block].push_back(member);
        }
        std::vector<std::vector<int>> result;
        for (auto& bucket : buckets)
            result.push_back(std::move(bucket));
        return result;
    }

    std::optional<size_t> contentHash(const DuplicateCandidate& file)
    {
        CandidateReader reader(file.path, file.size);
        if (!reader.ok())
            return std::nullopt;
        QByteArray block(ReadBlockSize, Qt::Uninitialized);
        size_t hash = 0;
        for (std::int64_t done = 0; done < file.size; done += ReadBlockSize) {
            if (!goOn())
                return std::nullopt;
            const std::int64_t length = std::min(ReadBlockSize, file.size - done);
            if (!reader.read(block.data(), length))
                return std::nullopt;
            hash = qHashBits(block.constData(), static_cast<size_t>(length), hash);
        }
        return hash;
    }

    // A hash only sorts files into buckets; identity is decided by comparing bytes.
    std::vector<std::vector<int>> byContentHash(const std::vector<int>& members)
    {
        std::map<size_t, std::vector<int>> buckets;
        for (int member : members)
            if (const auto hash = contentHash(m_files[member]))
                buckets[*hash].push_back(member);
        std::vector<std::vector<int>> result;
        for (auto& [hash, bucket] : buckets)
            result.push_back(std::move(bucket));
        return result;
    }

    // The passes of the reference procedure: the file that sorts last is compared with every
    // other remaining one, from the last down; those identical to it form its group.
    void byComparison(std::vector<QStringList>& groups, std::vector<int> remaining)
    {
        while (!remaining.empty() && !m_stopped) {
            const int reference = remaining.back();
            remaining.pop_back();
            std::vector<int> joined {reference};
            bool referenceLost = false;
            for (auto it = remaining.end(); it != remaining.begin() && !referenceLost;) {
                --it;
                switch (compareContents(m_files[reference], m_files[*it], m_keepGoing)) {
                case Comparison::Same:
                    joined.insert(joined.begin(), *it);
                    it = remaining.erase(it);
                    break;
                case Comparison::SecondUnreadable:
                    it = remaining.erase(it);
                    break;
                case Comparison::FirstUnreadable:
                    referenceLost = true;
                    break;
                case Comparison::Stopped:
                    m_stopped = true;
                    return;
                case Comparison::Different:
                    break;
                }
            }
            if (referenceLost) {
                // The files that had joined go back to be compared among themselves.
                joined.erase(joined.end() - 1);
                remaining.insert(remaining.end(), joined.begin(), joined.end());
                std::sort(remaining.begin(), remaining.end());
                continue;
            }
            addGroup(groups, joined);
        }
    }

    const std::vector<DuplicateCandidate>& m_files;
    const SearchProgress& m_keepGoing;
    bool m_stopped = false;
};

// Two paths to one file are no duplicates: offered as a pair, deleting "the copy" would
// remove the only one the user has under the other name. The first path in list order stays,
// as the user meets it first; the others take no part, so a real copy still groups with it.
void dropSecondNamesOfOneFile(std::vector<DuplicateCandidate>& candidates)
{
    QSet<QPair<std::uint64_t, std::uint64_t>> seen;
    std::erase_if(candidates, [&seen](const DuplicateCandidate& file) {
        if (file.inode == 0)
            return false;
        const QPair<std::uint64_t, std::uint64_t> identity {file.device, file.inode};
        if (seen.contains(identity))
            return true;
        seen.insert(identity);
        return false;
    });
}

} // namespace

DuplicateSearchResult findDuplicateGroups(
    std::vector<DuplicateCandidate> candidates, const SearchProgress& keepGoing)
{
    dropSecondNamesOfOneFile(candidates);
    std::sort(
        candidates.begin(), candidates.end(), [](const DuplicateCandidate& a, const DuplicateCandidate& b) {
            return a.size != b.size ? a.size < b.size : pathLess(a.path, b.path);
        });
    DuplicateSearchResult result;
    SizeGroupSearch search(candidates, keepGoing);
    // Members are indices into the sorted candidates, so a smaller index sorts first.
    for (std::size_t end = candidates.size(); end > 0 && !search.stopped();) {
        std::size_t begin = end - 1;
        while (begin > 0 && candidates[begin - 1].size == candidates[end - 1].size)
            --begin;
        if (end - begin > 1) {
            std::vector<int> members;
            for (std::size_t i = begin; i < end; ++i)
                members.push_back(static_cast<int>(i));
            std::vector<QStringList> groups = search.groupsOf(members);
            std::sort(groups.begin(), groups.end(),
                [](const QStringList& a, const QStringList& b) { return pathLess(b.front(), a.front()); });
            result.groups.insert(result.groups.end(), groups.begin(), groups.end());
        }
        end = begin;
    }
    result.stopped = search.stopped();
    return result;
}

std::optional<DuplicateCandidate> listedCandidate(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return DuplicateCandidate {
        path, info.st_size, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Identity filesIdentical(const QString& first, const QString& second, const SearchProgress& keepGoing)
{
    struct stat a { };
    struct stat b { };
    if (::stat(QFile::encodeName(first).constData(), &a) != 0
        || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return Identity::Unreadable;
    if (a.st_size != b.st_size)
        return Identity::Different;
    switch (compareContents({first, a.st_size}, {second, b.st_size}, keepGoing)) {
    case Comparison::Same:
        return Identity::Same;
    case Comparison::Different:
        return Identity::Different;
    default:
        return Identity::Unreadable;
    }
}

} // namespace kalvo
