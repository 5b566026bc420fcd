#include "platform/detail/trash_info.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUrl>

#include "platform/detail/open_folder.h"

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

} // namespace

QByteArray trashInfoText(const QString& path)
{
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" + deletionDate()
        + "\n";
}

InfoClaim claimTrashInfo(int infoFd, const QByteArray& infoName, const QByteArray& text, int& error)
{
    error = 0;
    const int fd = ::openat(infoFd, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return error == EEXIST ? InfoClaim::NameTaken : InfoClaim::Failed;
    }
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += written;
    }
    if (::close(fd) != 0 || done < text.size()) {
        ::unlinkat(infoFd, infoName.constData(), 0);
        return InfoClaim::Failed;
    }
    return InfoClaim::Made;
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
        m_eligible[std::size_t(i)]
            = !name.isEmpty() && names.value(name) == 1 && !mayBeNumberedName(name, names);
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
