/*
 * Ends the process through std::exit unless a hook is installed, which then runs in its place.
 */
#include "app/program_exit.h"

#include <cstdlib>

namespace kalvo {

namespace {

std::function<void(int)>& hook()
{
    // Being local to the function, the hook is constructed at its first use, whatever the
    // initialisation order of other files.
    static std::function<void(int)> installed;
    return installed;
}

} // namespace

void endProgram(int exitCode)
{
    if (hook()) {
        hook()(exitCode);
        return;
    }
    std::exit(exitCode);
}

void setEndProgramHook(std::function<void(int)> newHook)
{
    hook() = std::move(newHook);
}

} // namespace kalvo
