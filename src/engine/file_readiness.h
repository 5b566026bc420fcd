#pragma once

#include <chrono>
#include <functional>

#include <QString>

#include "engine/rename_report.h"
#include "platform/Result.h"

namespace kalvo {

struct ReadinessOptions final {
    // The wait gives up after this long and reports failure.
    std::chrono::milliseconds timeout {10000};
    // The pause between two checks, so that waiting costs no processor time.
    std::chrono::milliseconds interval {20};
    // Called at the start of every check; the window gives its busy helper.
    std::function<void()> yieldToEvents;
    // The probe renames; empty means renameNoReplace.
    RenameFunction rename;
};

// Waits until a file is ready to be moved: it exists, its size has stopped changing (two
// reads in a row agree), and it can be renamed (to its path followed by ".tmp" and back,
// never over an existing file). Fails on time-out with the path; a probe name that is taken
// by another file fails at once, since waiting would not free it. A file that cannot be
// renamed back keeps being tried until the time-out, and the failure names the probe path,
// where the file then is.
Result<void> waitForFileReady(const QString& path, const ReadinessOptions& options = {});

} // namespace kalvo
