#pragma once

#include <optional>

#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// A file made without a name in a folder and named only once it is ready, so that nobody
// ever sees it half made, and nothing is left behind when the process dies first.

// Creates such a file (read and write, for the owner only) in the folder `folder` relative
// to `dirFd` (a descriptor or AT_FDCWD); nothing where the file system makes none or the
// file could never be named (no /proc). `path` is the one errors name.
std::optional<Result<int>> createUnnamedFile(int dirFd, const char* folder, const QString& path);

// Gives the unnamed file open as `fd` the name `name` relative to `dirFd`; an existing name
// is never replaced. 0 or the errno value.
int nameUnnamedFile(int fd, int dirFd, const char* name);

} // namespace kalvo::detail
