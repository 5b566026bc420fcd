#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "platform/file_operations.h"
#include "tools/folder_scan.h"

namespace kalvo {

// The six kinds of difference, in the order the result list shows them.
enum class SyncGroup { LeftOnly, LeftNewer, LeftBigger, RightOnly, RightNewer, RightBigger };

enum class SyncAction { None, CopyLeftToRight, CopyRightToLeft };

// One relative path whose two sides differ. A side without the file holds nothing.
struct SyncRow final {
    QString key;
    SyncGroup group = SyncGroup::LeftOnly;
    std::optional<ScannedFile> left;
    std::optional<ScannedFile> right;
};

// The copy that makes the side that is missing, older or smaller like the other one.
SyncAction proposedAction(SyncGroup group);
// Whether the group's left file is the one the proposed copy takes (shown as the source).
bool leftIsSource(SyncGroup group);

struct FolderComparison final {
    std::vector<SyncRow> rows;
    // Pairs alike in last-write time and size, which are not listed.
    qsizetype identical = 0;
};

// Pairs the two scans by key and sorts every key into a group. Equal times and sizes are
// alike whatever the contents; otherwise the later write decides, and only at equal times
// the size. Rows come group by group; within a group in the reverse order of the scan that
// holds the group's newer, bigger or only file. `progress` is told before each entry how
// many entries are still to be sorted.
FolderComparison compareFileCollections(const FileCollection& left, const FileCollection& right,
    const std::function<void(qsizetype)>& progress = {});

// What a result row shows of one side: the relative path, then in brackets the state word
// and ":  " (for the groups of a pair), the local last-write time "dd.mm.yyyy hh:mm:ss",
// ",  " and the size in bytes; a missing file shows as "<" stateNA ">".
QString describeSyncFile(const QString& key, const std::optional<ScannedFile>& file, const QString& stateWord,
    const QString& stateNA);

// A row of the result list and the action the user chose for it.
struct SyncChoice final {
    QString key;
    SyncAction action = SyncAction::None;
};

// One batch that copies the file of every row with a copy action to the same relative path
// on the other side, in the rows' order. An existing file is only replaced after the user's
// answer, and each copy takes its name only when it is complete.
FileOperationRequest syncCopyRequest(
    const QString& leftFolder, const QString& rightFolder, const std::vector<SyncChoice>& choices);

} // namespace kalvo
