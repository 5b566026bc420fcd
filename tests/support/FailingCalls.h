#pragma once

// System calls made to fail in this process from the moment they are asked for, as a disk or
// a file system would fail them, through a seccomp filter. There is no undoing it: ask for it
// in a forked or started child. Each returns false where the kernel refuses the filter or the
// processor is not one it knows.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kalvo::test {

// Installs `body` after a check that lets every call of another processor's numbering
// through, which the body's numbers do not name.
inline bool filterCallsFromNowOn(const std::vector<sock_filter>& body)
{
#if defined(__x86_64__)
    constexpr std::uint32_t Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t Architecture = AUDIT_ARCH_AARCH64;
#else
    constexpr std::uint32_t Architecture = 0;
#endif
    if (Architecture == 0)
        return false;
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    program.insert(program.end(), body.begin(), body.end());
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Every call of the numbers `calls` returns `action` to the kernel; any other goes through.
inline bool filterTheseCallsFromNowOn(std::initializer_list<std::uint32_t> calls, std::uint32_t action)
{
    std::vector<sock_filter> body = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    // Each comparison jumps past those after it, and past the allowing return, to `action`.
    std::size_t later = calls.size();
    for (const std::uint32_t call : calls) {
        const auto past = static_cast<std::uint8_t>(later--);
        body.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, past, 0));
    }
    body.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    body.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    return filterCallsFromNowOn(body);
}

// Every fsync, fdatasync and syncfs returns `action` to the kernel.
inline bool filterSyncsFromNowOn(std::uint32_t action)
{
    return filterTheseCallsFromNowOn({__NR_fsync, __NR_fdatasync, __NR_syncfs}, action);
}

// Every fsync, fdatasync and syncfs fails with EIO, as a disk that cannot write its cache
// back would fail them.
inline bool failSyncsFromNowOn()
{
    return filterSyncsFromNowOn(SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA));
}

// The process is killed (SIGKILL) at its first fsync, fdatasync or syncfs: a writer killed
// with a new file written and not yet in its place.
inline bool killAtSyncsFromNowOn()
{
    struct sigaction killed { };
    killed.sa_handler = [](int) { ::kill(::getpid(), SIGKILL); };
    return ::sigaction(SIGSYS, &killed, nullptr) == 0 && filterSyncsFromNowOn(SECCOMP_RET_TRAP);
}

// Every lock (flock) fails with `error`: ENOLCK as on a network share whose lock service is
// gone, EOPNOTSUPP as on a file system that keeps no locks.
inline bool failLocksFromNowOn(int error)
{
    return filterTheseCallsFromNowOn(
        {__NR_flock}, SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA));
}

} // namespace kalvo::test
