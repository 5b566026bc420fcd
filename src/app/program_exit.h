#pragma once

#include <functional>

namespace kalvo {

// Ends the program at once, without closing windows or writing settings: the way out when
// the program cannot run at all (no language file). Tests replace the ending by a hook
// that records it, after which endProgram returns to its caller.
void endProgram(int exitCode);

// Installs the hook; an empty one restores the real ending.
void setEndProgramHook(std::function<void(int)> hook);

} // namespace kalvo
