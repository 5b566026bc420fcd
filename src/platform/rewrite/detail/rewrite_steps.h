#pragma once

#include <optional>
#include <sys/stat.h>

#include <QString>

#include "platform/Result.h"
#include "platform/rewrite/detail/rewrite_leftover.h"
#include "platform/rewrite/file_rewrite.h"

namespace kalvo::detail {

// Finishes what a leftover of any kind but None and Damaged says is left, or cuts it back, and
// puts back the file's times as they were before that rewrite.
Result<void> settleLeftover(
    int fd, const Leftover& leftover, const QString& path, const RewriteHooks& hooks = {});

// Makes a damaged file, open as `fd` and described by `info`, an ordinary file as `over` says,
// keeping its times, by a rewrite of its own that first copies the pieces the damaged record had
// staged into place where they lie. A failure says what it left.
Result<void> writeOver(int fd, const WriteOver& over, const struct stat& info, const QString& path,
    const RewriteHooks& hooks = {});

// What setting a file right before it is rewritten did.
struct SettledFile final {
    // The file as it was before, where anything was set right.
    std::optional<FileSnapshot> before;
    // Whether a damaged file was written over, and what that could not set right.
    bool wroteOver = false;
    WrittenOverLeft left;
    // The record of a save that is finished but for its cut, which tells what a save over a
    // damaged file could not set right, where it is the file's last: the rewrite that follows
    // takes its contents, of the record's new size, and the times it keeps, and cuts it away
    // only with its own end, so that the file tells what was left until a save has said it.
    std::optional<RewritePlan> pending;
};

// Sets right what cut-off saves left in the file open as `fd`, which `info` describes and then
// describes as it is left: finishes or cuts back the newest record, then sets right what that
// leaves, until no record is left but a pending one, and writes over what nothing can finish
// where `unfinishable` says so. Else it fails with ErrorCode::Unfinishable before it changes a
// byte, where any of the file's records is one that nothing can finish. Where it stops, it says
// what it left.
Result<SettledFile> settleFile(int fd, struct stat& info, UnfinishableFile unfinishable, const QString& path,
    const RewriteHooks& hooks = {});

// Writes `contents` into the file open as `fd`, which `original` describes, by way of a plan
// in the file's own bytes, keeping the times `access` and `modification`. A failure before the
// header says Staged tries to cut the file back as it was; where the disk fails that too, the
// file is left for its next rewrite to cut back. A failure after it leaves the file for its next
// rewrite to finish.
Result<void> rewriteInPlace(int fd, const struct stat& original, const NewFileContents& contents,
    const RewriteHooks& hooks, const QString& path, timespec access, timespec modification);

// The word for a save that failed after it began to write into the file open as `fd`: what it
// left, as the file's next save finds it; where the file cannot be read to tell, `reached`,
// what the save had reached, says it.
Error failedAfterWriting(int fd, const Error& error, Leftover::Kind reached, const QString& path);

// The word for a file whose cut-off save nothing can finish.
Error unfinishableError(const QString& path);

// The word for a save that would write past the file-size limit.
Error overSizeLimitError(const QString& path);

// Whether writing `size` bytes into a file lies past the file-size limit this process runs
// under, where the system would stop the process at the first byte past it.
bool beyondSizeLimit(qint64 size);

} // namespace kalvo::detail
