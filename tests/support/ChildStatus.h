#pragma once

// The end of a test's forked child, told by its wait status.
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace kalvo::test {

// Waits for the child to end and gives its wait status.
inline int childStatus(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

inline bool diedOfKill(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace kalvo::test
