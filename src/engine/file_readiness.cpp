/*
 * Waits in four stages until a file can be moved: it appears, its size holds still, it takes a
 * probe name, and it gets its own name back. One waiter paces all stages, so they share a single
 * deadline and a slow early stage leaves less time for the later ones.
 */
#include "engine/file_readiness.h"

#include <sys/stat.h>

#include <thread>

#include <QFile>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

using Clock = std::chrono::steady_clock;

class Waiter final {
public:
    // Keeps a reference to the options, which must outlive the waiter. The deadline starts running
    // here.
    explicit Waiter(const ReadinessOptions& options)
        : m_options(options)
        , m_deadline(Clock::now() + options.timeout)
    { }

    // Starts a check: yields, and pauses unless it is the first check of the call.
    // False when the time is up.
    bool nextCheck()
    {
        // The first check skips the deadline as well as the pause, so even a timeout of zero looks
        // for the file once.
        if (!m_first) {
            if (Clock::now() >= m_deadline)
                return false;
            std::this_thread::sleep_for(m_options.interval);
        }
        m_first = false;
        if (m_options.yieldToEvents)
            m_options.yieldToEvents();
        return true;
    }

private:
    const ReadinessOptions& m_options;
    Clock::time_point m_deadline;
    bool m_first = true;
};

// The size of a regular file, or -1 when it cannot be read.
qint64 fileSize(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

Error timedOut(const QString& path, const QString& what)
{
    return Error {ErrorCode::PathAccess, path, what};
}

} // namespace

Result<void> waitForFileReady(const QString& path, const ReadinessOptions& options)
{
    const RenameFunction rename = options.rename ? options.rename : defaultRenameFunction();
    Waiter waiter(options);
    do {
        if (!waiter.nextCheck())
            return timedOut(path,
                platformMessage(
                    QStringLiteral("FileNotAppeared"), QStringLiteral("The file did not appear in time")));
    } while (!fileExists(path));

    // Matches no real size, so at least two reads are needed: sizes 100, 250, 250 end the loop at
    // the third.
    qint64 remembered = -1;
    for (;;) {
        if (!waiter.nextCheck())
            return timedOut(path,
                platformMessage(QStringLiteral("FileKeptChanging"),
                    QStringLiteral("The file did not stop changing in time")));
        const qint64 size = fileSize(path);
        // A failed read gives -1, and two of those in a row must not pass for a steady size.
        if (size >= 0 && size == remembered)
            break;
        remembered = size;
    }

    const QString probe = path + QStringLiteral(".tmp");
    for (;;) {
        if (!waiter.nextCheck())
            return timedOut(path,
                platformMessage(QStringLiteral("FileNotRenamedInTime"),
                    QStringLiteral("The file could not be renamed in time")));
        const Result<void> renamed = rename(path, probe);
        if (renamed.ok())
            break;
        // Any other failure is tried again until the deadline, since whatever holds the file may
        // let go of it.
        if (renamed.error().code == ErrorCode::TargetExists)
            return renamed;
    }
    for (;;) {
        // The rename back comes before the deadline check, so it is tried at least once even when
        // the time ran out during the probe.
        if (rename(probe, path).ok())
            return {};
        if (!waiter.nextCheck())
            return timedOut(probe,
                platformMessage(QStringLiteral("FileNameNotBackInTime"),
                    QStringLiteral("The file could not be given its name back in time")));
    }
}

} // namespace kalvo
