#include "platform/folder_file_reads.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include <QFile>

#include "platform/FileDescriptor.h"

namespace kalvo {

namespace {

// Heads per round trip: an open, a read and a close each.
constexpr unsigned ChunkFiles = 64;
constexpr unsigned RingEntries = 4 * ChunkFiles;
constexpr auto HeadBytes = static_cast<std::size_t>(FileHeadBytes);

enum Op : std::uint64_t { Open, Read, Close, OpCount };

// One io_uring instance with its shared rings mapped and ChunkFiles slots of direct
// descriptors registered, so that an open, the read of the file it opened and the close
// follow each other in the kernel without the caller.
class Ring final {
public:
    Ring();
    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    bool usable() const { return m_fd >= 0; }
    io_uring_sqe& nextEntry();
    // Submits the entries taken since the last call and hands every completion to `done`
    // (its user data and result) until all have come. False when the queue failed; it is
    // then shut for good, after whatever had been submitted has completed.
    template<typename Done> bool runAll(Done&& done);

private:
    void shut();
    template<typename Done> unsigned reap(Done& done);

    int m_fd = -1;
    void* m_rings = MAP_FAILED;
    std::size_t m_ringsBytes = 0;
    io_uring_sqe* m_entries = static_cast<io_uring_sqe*>(MAP_FAILED);
    std::size_t m_entriesBytes = 0;
    unsigned* m_sqTail = nullptr;
    unsigned m_sqMask = 0;
    unsigned* m_sqArray = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned m_cqMask = 0;
    io_uring_cqe* m_completions = nullptr;
    unsigned m_taken = 0;
};

Ring::Ring()
{
    io_uring_params params {};
    const int fd = static_cast<int>(::syscall(SYS_io_uring_setup, RingEntries, &params));
    if (fd < 0)
        return;
    m_fd = fd;
    // Direct descriptors (an open into a registered slot, a close of one) came in Linux
    // 5.15; skipping completions, the feature tested, in 5.17.
    const bool recentEnough
        = (params.features & IORING_FEAT_SINGLE_MMAP) && (params.features & IORING_FEAT_CQE_SKIP);
    m_ringsBytes = std::max(params.sq_off.array + params.sq_entries * sizeof(unsigned),
        params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    m_entriesBytes = params.sq_entries * sizeof(io_uring_sqe);
    if (recentEnough) {
        m_rings = ::mmap(
            nullptr, m_ringsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
        m_entries = static_cast<io_uring_sqe*>(::mmap(
            nullptr, m_entriesBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES));
    }
    std::array<int, ChunkFiles> emptySlots;
    emptySlots.fill(-1);
    if (m_rings == MAP_FAILED || m_entries == MAP_FAILED
        || ::syscall(SYS_io_uring_register, fd, IORING_REGISTER_FILES, emptySlots.data(), ChunkFiles) < 0) {
        shut();
        return;
    }
    char* rings = static_cast<char*>(m_rings);
    m_sqTail = reinterpret_cast<unsigned*>(rings + params.sq_off.tail);
    m_sqMask = *reinterpret_cast<unsigned*>(rings + params.sq_off.ring_mask);
    m_sqArray = reinterpret_cast<unsigned*>(rings + params.sq_off.array);
    m_cqHead = reinterpret_cast<unsigned*>(rings + params.cq_off.head);
    m_cqTail = reinterpret_cast<unsigned*>(rings + params.cq_off.tail);
    m_cqMask = *reinterpret_cast<unsigned*>(rings + params.cq_off.ring_mask);
    m_completions = reinterpret_cast<io_uring_cqe*>(rings + params.cq_off.cqes);
}

Ring::~Ring()
{
    shut();
}

void Ring::shut()
{
    if (m_entries != MAP_FAILED)
        ::munmap(m_entries, m_entriesBytes);
    if (m_rings != MAP_FAILED)
        ::munmap(m_rings, m_ringsBytes);
    m_entries = static_cast<io_uring_sqe*>(MAP_FAILED);
    m_rings = MAP_FAILED;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

io_uring_sqe& Ring::nextEntry()
{
    const unsigned tail = *m_sqTail + m_taken++;
    const unsigned index = tail & m_sqMask;
    m_sqArray[index] = index;
    io_uring_sqe& entry = m_entries[index];
    std::memset(&entry, 0, sizeof entry);
    return entry;
}

template<typename Done> unsigned Ring::reap(Done& done)
{
    unsigned head = *m_cqHead;
    const unsigned tail = std::atomic_ref<unsigned>(*m_cqTail).load(std::memory_order_acquire);
    unsigned count = 0;
    for (; head != tail; ++head, ++count) {
        const io_uring_cqe& completion = m_completions[head & m_cqMask];
        done(completion.user_data, completion.res);
    }
    std::atomic_ref<unsigned>(*m_cqHead).store(head, std::memory_order_release);
    return count;
}

template<typename Done> bool Ring::runAll(Done&& done)
{
    const unsigned count = std::exchange(m_taken, 0);
    std::atomic_ref<unsigned>(*m_sqTail).fetch_add(count, std::memory_order_release);
    unsigned submitted = 0;
    unsigned completed = 0;
    bool failed = false;
    while (completed < count) {
        // A short submission returns without waiting, so the wait is always for entries
        // the kernel holds.
        const unsigned toSubmit = failed ? 0 : count - submitted;
        const long got = ::syscall(
            SYS_io_uring_enter, m_fd, toSubmit, count - completed, IORING_ENTER_GETEVENTS, nullptr, 0);
        if (got >= 0) {
            submitted += static_cast<unsigned>(got);
        } else if (errno != EINTR && errno != EAGAIN && errno != EBUSY) {
            // What the kernel took must still complete before its buffers go away; what it
            // did not take stays in the queue, which is never entered again.
            failed = true;
            if (submitted == completed)
                break;
        }
        completed += reap(done);
    }
    if (failed)
        shut();
    return !failed;
}

Ring& threadRing()
{
    thread_local Ring ring;
    return ring;
}

// The open never blocks (a FIFO put in the file's place since the statx, a device) and
// never makes the file the caller's terminal.
void readHead(
    Ring& ring, int folder, const FolderFileRead& file, char* into, unsigned slot, std::uint64_t tag)
{
    io_uring_sqe& open = ring.nextEntry();
    open.opcode = IORING_OP_OPENAT;
    open.fd = folder;
    open.addr = reinterpret_cast<std::uint64_t>(file.name.constData());
    open.open_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    open.file_index = slot + 1;
    open.flags = IOSQE_IO_LINK;
    open.user_data = tag * OpCount + Open;
    io_uring_sqe& read = ring.nextEntry();
    read.opcode = IORING_OP_READ;
    read.fd = static_cast<int>(slot);
    read.addr = reinterpret_cast<std::uint64_t>(into);
    read.len = FileHeadBytes;
    read.off = 0;
    // The close follows a failed read too, so no slot keeps a file open.
    read.flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read.user_data = tag * OpCount + Read;
    io_uring_sqe& close = ring.nextEntry();
    close.opcode = IORING_OP_CLOSE;
    close.file_index = slot + 1;
    close.user_data = tag * OpCount + Close;
}

// Reads the heads the files want, ChunkFiles at most, into `buffer`, HeadBytes for each
// file; false when the queue failed.
bool readHeads(Ring& ring, int folder, std::span<FolderFileRead> files, char* buffer)
{
    std::array<int, ChunkFiles> lengths {};
    std::array<bool, ChunkFiles> asked {};
    unsigned heads = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FolderFileRead& file = files[i];
        asked[i] = file.wantHead && file.stamps && !file.headRead;
        if (asked[i])
            readHead(ring, folder, file, buffer + i * HeadBytes, heads++, i);
    }
    if (heads == 0)
        return true;
    const bool read = ring.runAll([&](std::uint64_t tag, int result) {
        const std::size_t i = tag / OpCount;
        if (tag % OpCount == Read) {
            lengths[i] = result;
            files[i].headRead = result >= 0;
        }
    });
    for (std::size_t i = 0; i < files.size(); ++i) {
        FolderFileRead& file = files[i];
        if (!asked[i])
            continue;
        file.headRead = file.headRead && read;
        file.head = file.headRead ? QByteArrayView(buffer + i * HeadBytes, lengths[i]) : QByteArrayView();
    }
    return read;
}

} // namespace

bool readFolderFiles(const QString& folder, std::span<FolderFileRead> files)
{
    const FileDescriptor folderFd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return false;
    // The statx calls stay plain system calls: the queue hands them to kernel worker
    // threads, whose wake-ups cost more than the calls.
    bool heads = false;
    for (FolderFileRead& file : files) {
        struct statx info { };
        if (::statx(folderFd.get(), file.name.constData(), 0, FileStampsMask, &info) == 0)
            file.stamps = regularFileStamps(info);
        // A file of no bytes has no head to open it for.
        file.headRead = file.wantHead && file.stamps && file.stamps->size == 0;
        heads = heads || (file.wantHead && file.stamps && !file.headRead);
    }
    if (!heads)
        return true;
    Ring& ring = threadRing();
    thread_local std::vector<char> buffer;
    buffer.resize(std::max(buffer.size(), files.size() * HeadBytes));
    for (std::size_t from = 0; ring.usable() && from < files.size(); from += ChunkFiles) {
        const std::span<FolderFileRead> chunk
            = files.subspan(from, std::min<std::size_t>(ChunkFiles, files.size() - from));
        if (!readHeads(ring, folderFd.get(), chunk, buffer.data() + from * HeadBytes))
            break;
    }
    return true;
}

} // namespace kalvo
