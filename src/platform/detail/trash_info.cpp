/*
 * Writes the information files of a trash so that each appears under its final name only when its
 * text is complete. A draft is first written without a name, or under a temporary one, and then
 * claims a name that must still be free. For a batch, worker threads write drafts a limited
 * distance ahead while the consumer takes them by index. One atomic state per path decides which
 * side owns that draft, and the consumer's last index paces the workers. Where no draft is handed
 * over, the information has to be written directly.
 */
#include "platform/detail/trash_info.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include "platform/detail/unnamed_file.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// How far the drafts may run ahead of the entries that are moved: each holds a descriptor.
constexpr int DraftWindow = 64;
constexpr unsigned MaxDraftThreads = 2;

// The deletion date, formatted once a second: a batch trashes thousands of files in one,
// and every reading of the local time looks at the zone file.
QByteArray deletionDate()
{
    // Each thread has its own cached text, so the workers and the consumer need no lock here.
    thread_local std::time_t formattedSecond = -1;
    thread_local QByteArray formatted;
    const std::time_t now = std::time(nullptr);
    if (now != formattedSecond) {
        formattedSecond = now;
        formatted
            = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toUtf8();
    }
    return formatted;
}

// A file named for its writer and a serial number, for a file system without unnamed files;
// it never ends in ".trashinfo", so no reader of the trash takes it for information.
int openTemporaryName(int infoFd, QByteArray& name)
{
    static std::atomic<unsigned> serial {0};
    const QByteArray prefix = "kalvo-" + QByteArray::number(::getpid()) + '-';
    // The serial number is shared by the threads of this process, so a clash comes from a file
    // already there, such as one left under a reused process number. On failure `name` is empty,
    // so that discarding the draft unlinks nothing, and errno holds the reason for the caller.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + QByteArray::number(serial.fetch_add(1)) + ".part";
        const int fd = ::openat(infoFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0)
                name.clear();
            return fd;
        }
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

} // namespace

QByteArray trashInfoText(const QString& path)
{
    // Slashes stay as they are and other special bytes are encoded: "/a b" becomes "/a%20b", and a
    // line break in a name cannot start a new line of the file.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" + deletionDate()
        + "\n";
}

TrashInfoDraft::~TrashInfoDraft()
{
    discard();
}

TrashInfoDraft::TrashInfoDraft(TrashInfoDraft&& other) noexcept
{
    *this = std::move(other);
}

TrashInfoDraft& TrashInfoDraft::operator=(TrashInfoDraft&& other) noexcept
{
    if (this != &other) {
        discard();
        m_infoFd = std::exchange(other.m_infoFd, -1);
        m_fd = std::exchange(other.m_fd, -1);
        m_tempName = std::exchange(other.m_tempName, QByteArray());
    }
    return *this;
}

// Returns 0, an errno value or NotWritten. `infoFd` is only borrowed and must stay open until the
// draft is claimed or discarded, because both steps may use it.
int TrashInfoDraft::write(int infoFd, const QByteArray& text, TemporaryName temporary)
{
    discard();
    m_infoFd = infoFd;
    m_fd = ::openat(infoFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        if (temporary == TemporaryName::Refused)
            return EOPNOTSUPP;
        m_fd = openTemporaryName(infoFd, m_tempName);
    }
    if (m_fd < 0)
        return errno;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure too, or the loop could run for ever. The
        // partial draft is dropped at once.
        if (written <= 0) {
            discard();
            return NotWritten;
        }
        done += written;
    }
    return 0;
}

InfoClaim TrashInfoDraft::claim(const QByteArray& infoName, int& error)
{
    error = m_fd < 0           ? EBADF
        : m_tempName.isEmpty() ? nameUnnamedFile(m_fd, m_infoFd, infoName.constData())
                               : renameNoReplaceAt(m_infoFd, m_tempName.constData(), infoName.constData());
    // The draft is kept when the name is taken, so the caller can claim again with the next name
    // without writing the text anew.
    if (error == EEXIST)
        return InfoClaim::NameTaken;
    if (error != 0)
        return InfoClaim::Failed;
    // The temporary name is the final one now: nothing is left to drop.
    m_tempName.clear();
    discard();
    return InfoClaim::Made;
}

void TrashInfoDraft::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempName.isEmpty())
        ::unlinkat(m_infoFd, m_tempName.constData(), 0);
    m_fd = -1;
    m_tempName.clear();
}

InfoClaim claimTrashInfo(int infoFd, const QByteArray& infoName, const QByteArray& text, int& error)
{
    TrashInfoDraft draft;
    error = draft.write(infoFd, text);
    return error == 0 ? draft.claim(infoName, error) : InfoClaim::Failed;
}

// The descriptor is duplicated so that the workers do not depend on the caller's. If that fails no
// thread starts and no draft is written ahead.
TrashInfoDrafts::TrashInfoDrafts(int infoFd, dev_t device, const QStringList& paths)
    : m_infoFd(::fcntl(infoFd, F_DUPFD_CLOEXEC, 0))
    , m_device(device)
    , m_paths(paths)
    , m_states(std::make_unique<std::atomic<int>[]>(std::size_t(paths.size())))
    , m_drafts(std::size_t(paths.size()))
{
    if (m_infoFd < 0)
        return;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, MaxDraftThreads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

TrashInfoDrafts::~TrashInfoDrafts()
{
    // The workers use the duplicated descriptor, so they are joined before it closes. A draft
    // taken from here borrows that descriptor as well, and must be claimed or dropped before this
    // object goes.
    stop();
    if (m_infoFd >= 0)
        ::close(m_infoFd);
}

bool TrashInfoDrafts::takeDraft(int index, TrashInfoDraft& draft)
{
    if (index < 0 || index >= m_paths.size())
        return false;
    // Progress is published even when no draft comes of it, since this is what moves the window on
    // for waiting workers.
    m_consumed.store(index);
    m_consumed.notify_all();
    std::atomic<int>& state = m_states[std::size_t(index)];
    int seen = Open;
    // Taking an entry no worker has started keeps them off it, and the caller does not wait.
    // Otherwise `seen` now holds the actual state, and only a draft being written is waited for.
    if (state.compare_exchange_strong(seen, Taken))
        return false;
    while (seen == Busy) {
        state.wait(Busy);
        seen = state.load();
    }
    if (seen != Ready)
        return false;
    state.store(Taken);
    draft = std::move(m_drafts[std::size_t(index)]);
    return true;
}

void TrashInfoDrafts::stop()
{
    // The flag is set before the counter changes, so a worker woken by the new value finds it and
    // leaves. INT_MAX also differs from any index waited on, which ends the wait.
    m_stopping.store(true);
    m_consumed.store(INT_MAX);
    m_consumed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    // With the threads joined no state changes under this loop, which closes the drafts nobody
    // took.
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        if (m_states[std::size_t(i)].load() == Ready) {
            m_drafts[std::size_t(i)].discard();
            m_states[std::size_t(i)].store(Absent);
        }
    }
}

void TrashInfoDrafts::work()
{
    for (;;) {
        const int index = m_next.fetch_add(1);
        if (index >= m_paths.size())
            return;
        int consumed = m_consumed.load();
        // After index 10 was asked for, index 73 may be written but 74 waits, as 74 - 10 reaches
        // 64. The wait returns at once if the counter moved since it was read, so no wake-up is
        // lost.
        while (index - consumed >= DraftWindow && !m_stopping.load()) {
            m_consumed.wait(consumed);
            consumed = m_consumed.load();
        }
        if (m_stopping.load())
            return;
        int seen = Open;
        // The exchange fails when the consumer got here first, and the entry is left to it.
        if (!m_states[std::size_t(index)].compare_exchange_strong(seen, Busy))
            continue;
        const bool written = write(index);
        m_states[std::size_t(index)].store(written ? Ready : Absent);
        m_states[std::size_t(index)].notify_all();
    }
}

bool TrashInfoDrafts::write(int index)
{
    const QString& path = m_paths[index];
    struct stat info { };
    // The entry itself is examined, not what a link points to. One on another device belongs in
    // another trash, so it gets no draft here.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_dev != m_device
        || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)))
        return false;
    const int error
        = m_drafts[std::size_t(index)].write(m_infoFd, trashInfoText(path), TemporaryName::Refused);
    // Without unnamed files no draft is written ahead at all.
    if (error == EOPNOTSUPP)
        m_stopping.store(true);
    return error == 0;
}

} // namespace kalvo::detail
