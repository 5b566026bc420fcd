#pragma once

#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// Takes the lock (flock) a rewrite holds on the file open as `fd` for the whole of its work.
// Every name of the file leads to the one lock, so that no two writers ever write one file at
// once, and a part-written file whose lock is free is one whose writer is gone. It ends with
// the descriptor's last close. Another writer is waited for a moment (a tag write takes a few
// milliseconds, one that moves the audio of a long file some seconds), then the rewrite
// fails; where the file system keeps no such locks it is refused. A network file system
// carries the lock out as a lock for writing, which only a descriptor open for writing takes.
Result<void> takeFileWriteLock(int fd, const QString& path);

} // namespace kalvo::detail
