#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace kalvo {

// A listed file that may have twins: its path, the size it had when it was listed, and the
// device and inode of the file it names (zero when not taken).
struct DuplicateCandidate final {
    QString path;
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The candidate for a listed path: a regular file (after following a link to one) with its
// current size and identity; nothing when there is no such file.
std::optional<DuplicateCandidate> listedCandidate(const QString& path);

// Called between pieces of work (before each block read); false stops the search.
using SearchProgress = std::function<bool()>;

struct DuplicateSearchResult final {
    // One entry per group of byte-identical files, each holding at least two paths.
    std::vector<QStringList> groups;
    // The search was stopped before its end; `groups` holds what was found so far.
    bool stopped = false;
};

// Groups the candidates into sets of byte-identical files. The groups come by size, largest
// first, and among groups of one size by their path that sorts last; within a group that path
// (the reference) comes first and the others follow in descending order. Paths sort without
// regard to case, and exactly where they differ only in case. Files of one size are first
// told apart by their first block and a hash of their content, but two files join one group
// only after their bytes were compared. A file that cannot be read, or whose size changed
// since it was listed, joins no group. The candidates come in list order: where several name
// one file (the same device and inode: hard links, or a link listed beside its target), only
// the first takes part.
DuplicateSearchResult findDuplicateGroups(
    std::vector<DuplicateCandidate> candidates, const SearchProgress& keepGoing = {});

enum class Identity { Same, Different, Unreadable };

// Whether the two files have the same length and the same bytes; reads stop at the first
// block that differs.
Identity filesIdentical(const QString& first, const QString& second, const SearchProgress& keepGoing = {});

} // namespace kalvo
