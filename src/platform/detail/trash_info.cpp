#include "platform/detail/trash_info.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUrl>

#include "platform/detail/open_folder.h"
#include "platform/detail/trash_folders.h"
#include "platform/file_system.h"

namespace kalvo::detail {

namespace {

// How far the claims may run ahead of the entries that are moved: bounds what a crash
// leaves behind, and what a cancelled batch takes back.
constexpr int ClaimWindow = 64;
constexpr unsigned MaxClaimThreads = 2;

// The deletion date, formatted once a second: a batch trashes thousands of files in one,
// and every reading of the local time looks at the zone file.
QByteArray deletionDate()
{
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

// Whether `name` is "X.N" for the name X of another entry: X may come to that name when
// its own is taken.
bool mayBeNumberedName(QStringView name, const QHash<QStringView, int>& names)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot + 1 >= name.size())
        return false;
    const QStringView number = name.mid(dot + 1);
    if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return names.contains(name.left(dot));
}

// Whether the entry keeps its own name in the trash; a longer one is given a shorter name.
bool fitsTrashName(QStringView name)
{
    // A character takes at most three bytes of UTF-8 for each of its UTF-16 units.
    return name.size() * 3 <= MaxTrashNameBytes
        || QFile::encodeName(name.toString()).size() <= MaxTrashNameBytes;
}

// A file named for its writer and a serial number, for a file system without unnamed files;
// it never ends in ".trashinfo", so no reader of the trash takes it for information.
int openTemporaryName(int infoFd, QByteArray& name)
{
    static std::atomic<unsigned> serial {0};
    const QByteArray prefix = "kalvo-" + QByteArray::number(::getpid()) + '-';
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

// Links an unnamed file to `name` of the folder open as `folderFd`, never replacing an
// existing name: 0, or the errno value. Linking the descriptor itself needs a privilege
// that the file's name under /proc does not.
int linkUnnamedFile(int fd, int folderFd, const char* name)
{
    static std::atomic<bool> byDescriptor {true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
    }
    char procName[40];
    std::snprintf(procName, sizeof procName, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, procName, folderFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno;
    byDescriptor.store(false, std::memory_order_relaxed);
    return 0;
}

} // namespace

QByteArray trashInfoText(const QString& path)
{
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" + deletionDate()
        + "\n";
}

TrashInfoDraft::~TrashInfoDraft()
{
    discard();
}

int TrashInfoDraft::write(int infoFd, const QByteArray& text)
{
    discard();
    m_infoFd = infoFd;
    m_fd = ::openat(infoFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        m_fd = openTemporaryName(infoFd, m_tempName);
    if (m_fd < 0)
        return errno;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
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
        : m_tempName.isEmpty() ? linkUnnamedFile(m_fd, m_infoFd, infoName.constData())
                               : renameNoReplaceAt(m_infoFd, m_tempName.constData(), infoName.constData());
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

TrashInfoClaims::TrashInfoClaims(int infoFd, dev_t device, const QStringList& paths)
    : m_infoFd(::fcntl(infoFd, F_DUPFD_CLOEXEC, 0))
    , m_device(device)
    , m_paths(paths)
    , m_eligible(std::size_t(paths.size()), 0)
    , m_states(std::make_unique<std::atomic<int>[]>(std::size_t(paths.size())))
    , m_infoNames(std::size_t(paths.size()))
{
    QHash<QStringView, int> names;
    for (const QString& path : m_paths)
        ++names[nameOf(path)];
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        const QStringView name = nameOf(m_paths[i]);
        m_eligible[std::size_t(i)] = !name.isEmpty() && fitsTrashName(name) && names.value(name) == 1
            && !mayBeNumberedName(name, names);
    }
    if (m_infoFd < 0)
        return;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, MaxClaimThreads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

TrashInfoClaims::~TrashInfoClaims()
{
    stop();
    if (m_infoFd >= 0)
        ::close(m_infoFd);
}

bool TrashInfoClaims::takeClaim(int index)
{
    if (index < 0 || index >= m_paths.size())
        return false;
    m_consumed.store(index);
    m_consumed.notify_all();
    std::atomic<int>& state = m_states[std::size_t(index)];
    int seen = Open;
    if (state.compare_exchange_strong(seen, Taken))
        return false;
    while (seen == Busy) {
        state.wait(Busy);
        seen = state.load();
    }
    if (seen != Made)
        return false;
    state.store(Taken);
    return true;
}

void TrashInfoClaims::stop()
{
    m_stopping.store(true);
    m_consumed.store(INT_MAX);
    m_consumed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        if (m_states[std::size_t(i)].load() == Made) {
            ::unlinkat(m_infoFd, m_infoNames[std::size_t(i)].constData(), 0);
            m_states[std::size_t(i)].store(NotMade);
        }
    }
}

void TrashInfoClaims::work()
{
    for (;;) {
        const int index = m_next.fetch_add(1);
        if (index >= m_paths.size())
            return;
        int consumed = m_consumed.load();
        while (index - consumed >= ClaimWindow && !m_stopping.load()) {
            m_consumed.wait(consumed);
            consumed = m_consumed.load();
        }
        if (m_stopping.load())
            return;
        int seen = Open;
        if (!m_eligible[std::size_t(index)]
            || !m_states[std::size_t(index)].compare_exchange_strong(seen, Busy))
            continue;
        const bool made = claim(index);
        m_states[std::size_t(index)].store(made ? Made : NotMade);
        m_states[std::size_t(index)].notify_all();
    }
}

bool TrashInfoClaims::claim(int index)
{
    const QString& path = m_paths[index];
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_dev != m_device
        || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)))
        return false;
    QByteArray infoName = QFile::encodeName(nameOf(path).toString()) + ".trashinfo";
    int error = 0;
    if (claimTrashInfo(m_infoFd, infoName, trashInfoText(path), error) != InfoClaim::Made)
        return false;
    m_infoNames[std::size_t(index)] = std::move(infoName);
    return true;
}

} // namespace kalvo::detail
