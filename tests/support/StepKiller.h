#pragma once

// A process killed (SIGKILL) just before one of its calls that change a file, counted from the
// moment it asks for it: a save cut off at each of its steps in turn. A seccomp filter hands
// every such call to a thread of the process's own, which counts it and lets it go on, or
// kills the process before the call happens. There is no undoing it: ask for it in a child
// process, and only once.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

namespace kalvo::test {

namespace stepkiller {

// The calls that may change a file. A write to the standard output or error, and an open that
// creates or truncates nothing, are let through by the filter; a write to anything but a
// regular file is let through uncounted.
inline std::vector<std::uint32_t> fileChangingCalls()
{
    return {
        __NR_pwrite64,
        __NR_pwritev,
        __NR_pwritev2,
        __NR_copy_file_range,
        __NR_sendfile,
        __NR_ftruncate,
        __NR_fallocate,
        __NR_linkat,
        __NR_unlinkat,
        __NR_renameat2,
        __NR_setxattr,
        __NR_fsetxattr,
        __NR_lsetxattr,
        __NR_removexattr,
        __NR_fremovexattr,
        __NR_lremovexattr,
        __NR_utimensat,
        __NR_fchmod,
        __NR_fchmodat,
        __NR_mkdirat,
#ifdef __NR_link
        __NR_link,
        __NR_unlink,
        __NR_rename,
        __NR_renameat,
        __NR_mkdir,
        __NR_creat,
        __NR_truncate,
#endif
    };
}

// An open that makes or empties a file, or makes one without a name; O_TMPFILE holds the bit
// of a folder's open too, which changes nothing.
constexpr std::uint32_t ChangingOpenFlags = O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY);

// The filter: every counted call goes to the listener, any other call through.
inline std::vector<sock_filter> filterProgram()
{
#if defined(__x86_64__)
    constexpr std::uint32_t Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t Architecture = AUDIT_ARCH_AARCH64;
#else
    constexpr std::uint32_t Architecture = 0;
#endif
    const sock_filter Allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    const sock_filter Notify = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF);
    // The low word of an argument, which holds the whole of a descriptor or of the flags.
    const auto loadArgument = [](std::uint32_t i) {
        const auto offset = static_cast<std::uint32_t>(offsetof(seccomp_data, args) + i * sizeof(__u64));
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
    };
    const std::vector<std::uint32_t> calls = fileChangingCalls();
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        Allow,
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // The calls that need a look at their arguments each jump to a test of their own, which
    // comes after all the comparisons and the two returns. The filter lets writes to the
    // standard output and error through itself, sparing them the way to the listener.
    struct Special {
        std::uint32_t call;
        std::vector<sock_filter> test;
    };
    const std::vector<sock_filter> writeTest = {
        loadArgument(0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDERR_FILENO, 1, 0),
        Notify,
        Allow,
    };
    const auto openTest = [&](int flagsArgument) {
        return std::vector<sock_filter> {
            loadArgument(flagsArgument),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, ChangingOpenFlags, 0, 1),
            Notify,
            Allow,
        };
    };
    std::vector<Special> special = {
        {__NR_write, writeTest},
        {__NR_writev, writeTest},
        {__NR_openat, openTest(2)},
#ifdef __NR_open
        {__NR_open, openTest(1)},
#endif
    };
    const std::size_t comparisons = calls.size() + special.size();
    // A jump counts from the instruction after the comparison; the first test lies this far
    // from the first comparison.
    const std::size_t tests = comparisons + 2;
    std::vector<sock_filter> tail;
    for (std::size_t i = 0; i < special.size(); ++i) {
        const std::size_t offset = tests + tail.size() - (i + 1);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, special[i].call, std::uint8_t(offset), 0));
        tail.insert(tail.end(), special[i].test.begin(), special[i].test.end());
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Past the remaining comparisons and the allowing return, to the notifying one.
        const std::size_t offset = comparisons - (special.size() + i + 1) + 1;
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], std::uint8_t(offset), 0));
    }
    program.push_back(Allow);
    program.push_back(Notify);
    program.insert(program.end(), tail.begin(), tail.end());
    if (Architecture == 0)
        program.clear();
    return program;
}

// The calls counted so far, and the file each one that wrote bytes wrote into.
struct Count final {
    std::atomic<int> seen {0};
    int killAt = 0;
    // The step that fails with `failError` instead, for a save that meets a failure there;
    // every step from it on where `failOnward` is set.
    int failAt = 0;
    int failError = 0;
    bool failOnward = false;
    static constexpr int Kept = 256;
    std::array<ino_t, Kept> written {};
    // Whether the step set a file's times, which a save puts back over contents whole by then.
    std::array<bool, Kept> times {};
};

inline Count& count()
{
    static Count made;
    return made;
}

// The descriptor a call writes bytes through; -1 for a call that writes none.
inline int writtenDescriptor(const seccomp_data& call)
{
    switch (call.nr) {
    case __NR_write:
    case __NR_writev:
    case __NR_pwrite64:
    case __NR_pwritev:
    case __NR_pwritev2:
    case __NR_sendfile:
    case __NR_ftruncate:
    case __NR_fallocate:
        return int(call.args[0]);
    case __NR_copy_file_range:
        return int(call.args[2]);
    // The times of an open file (futimens); with a path it names another.
    case __NR_utimensat:
        return call.args[1] == 0 ? int(call.args[0]) : -1;
    default:
        return -1;
    }
}

// The file a call writes bytes into: its inode, or 0 for a call that writes none; -1 for one
// that writes to something that is no file (a pipe, a socket, a device), which changes no
// file. The sanitizers write to pipes of their own at moments no test can foresee (a check of
// a type seen for the first time). The descriptor is still open, since its caller waits for
// the answer, and it is this process's own.
inline ino_t writtenFile(const seccomp_data& call)
{
    const int fd = writtenDescriptor(call);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return 0;
    return S_ISREG(info.st_mode) ? info.st_ino : ino_t(-1);
}

// Answers the listener's notifications until the process ends.
inline void supervise(int listener)
{
    Count& counted = count();
    for (;;) {
        seccomp_notif request {};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR || errno == ENOENT)
                continue;
            // A call left without an answer would hang the process.
            ::kill(::getpid(), SIGKILL);
        }
        const ino_t written = writtenFile(request.data);
        if (written != ino_t(-1)) {
            const int step = counted.seen.fetch_add(1) + 1;
            if (step <= Count::Kept) {
                counted.written[std::size_t(step - 1)] = written;
                counted.times[std::size_t(step - 1)] = request.data.nr == __NR_utimensat;
            }
            if (step == counted.killAt)
                ::kill(::getpid(), SIGKILL);
            if (step == counted.failAt
                || (counted.failOnward && counted.failAt > 0 && step > counted.failAt)) {
                seccomp_notif_resp failed {};
                failed.id = request.id;
                failed.error = -counted.failError;
                ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &failed);
                continue;
            }
        }
        seccomp_notif_resp response {};
        response.id = request.id;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

} // namespace stepkiller

// From now on the process is killed just before its `killAt`-th call that changes a file (a
// write other than to the standard output or error, a truncation, a link, a removal, a
// rename, a change of attributes, times or permissions, an open that creates or truncates, a
// new folder); never for 0. False where the kernel refuses the filter or the processor is
// not one it knows.
inline bool killBeforeFileChange(int killAt)
{
    const std::vector<sock_filter> program = stepkiller::filterProgram();
    if (program.empty())
        return false;
    stepkiller::count().killAt = killAt;
    // The thread is made before the filter is in place, so that its own calls are never
    // handed to itself.
    std::promise<int> listener;
    std::thread supervisor([ready = listener.get_future()]() mutable {
        const int fd = ready.get();
        if (fd >= 0)
            stepkiller::supervise(fd);
    });
    supervisor.detach();
    const sock_fprog filter {
        static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
    const int fd = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        ? -1
        : int(::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter));
    listener.set_value(fd);
    return fd >= 0;
}

// From now on the process's `failAt`-th call that changes a file fails with `error` and does
// nothing, as a disk that fails a write does; the calls are counted as killBeforeFileChange
// counts them.
inline bool failFileChange(int failAt, int error)
{
    stepkiller::count().failAt = failAt;
    stepkiller::count().failError = error;
    return killBeforeFileChange(0);
}

// As failFileChange, and every call that changes a file after it fails too, as a disk that
// fails every write from some moment on does.
inline bool failFileChangesFrom(int failFrom, int error)
{
    stepkiller::count().failOnward = true;
    return failFileChange(failFrom, error);
}

// The file whose bytes the process's step `step` (from 1) wrote: its inode, or 0 for a step
// that wrote no bytes.
inline ino_t fileWrittenAtStep(int step)
{
    const stepkiller::Count& counted = stepkiller::count();
    return step >= 1 && step <= stepkiller::Count::Kept ? counted.written[std::size_t(step - 1)] : 0;
}

// Whether the process's step `step` (from 1) set a file's times.
inline bool timesSetAtStep(int step)
{
    const stepkiller::Count& counted = stepkiller::count();
    return step >= 1 && step <= stepkiller::Count::Kept && counted.times[std::size_t(step - 1)];
}

// How many calls that change a file the process made since it asked to be killed at one.
inline int fileChangesSoFar()
{
    return stepkiller::count().seen.load();
}

} // namespace kalvo::test
