#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QFile>
#include <QString>

namespace kalvo::test {

// Another process that holds the exclusive lock (flock) of a file and is stopped (SIGSTOP), as
// a Kalvo stopped or hung while it writes the history. The child is forked: it takes the lock,
// says so on a pipe and stops itself; until then it does nothing but system calls, which is
// all a fork of a process with threads may do. It is killed when the holder goes out of scope
// and, as a watchdog, after `patience` at the latest: code that would wait on the lock for
// good then goes on, and its test fails instead of hanging the suite.
class StoppedLockHolder final {
public:
    explicit StoppedLockHolder(
        const QString& path, std::chrono::milliseconds patience = std::chrono::seconds(20))
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(2);
            static_cast<void>(::write(ready[1], "L", 1));
            ::kill(::getpid(), SIGSTOP);
            ::_exit(0);
        }
        ::close(ready[1]);
        if (m_pid > 0)
            m_holds = saidReady(ready[0]) && stopped();
        ::close(ready[0]);
        if (m_pid > 0)
            m_watchdog = std::thread([this, patience] { watch(patience); });
    }

    ~StoppedLockHolder()
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
        end(SIGKILL);
    }

    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

    // True once the child holds the lock and is stopped.
    bool holds() const { return m_holds; }
    // Lets the child go on: it ends, and with it its lock, before this returns.
    void letGo() { end(SIGCONT); }
    // Whether the watchdog had to end the child.
    bool timedOut() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_timedOut;
    }

private:
    bool saidReady(int fd) const
    {
        pollfd ready {fd, POLLIN, 0};
        char byte = 0;
        return ::poll(&ready, 1, 10000) == 1 && ::read(fd, &byte, 1) == 1;
    }

    bool stopped() const
    {
        int status = 0;
        return ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }

    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        if (m_wake.wait_for(guard, patience, [this] { return m_ending || m_reaped; }))
            return;
        m_timedOut = true;
        ::kill(m_pid, SIGKILL);
    }

    // Sends the signal and reaps the child, once.
    void end(int signal)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pid <= 0 || m_reaped)
            return;
        ::kill(m_pid, signal);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_reaped = true;
    }

    pid_t m_pid = -1;
    bool m_holds = false;
    bool m_reaped = false;
    bool m_ending = false;
    bool m_timedOut = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watchdog;
};

} // namespace kalvo::test
