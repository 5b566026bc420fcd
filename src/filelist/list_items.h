#pragma once

#include <cstdint>

#include "filelist/ListItemData.h"
#include "platform/Result.h"

namespace kalvo {

class FileListStore;

// The text colour of a row with a pending change, RGB(128, 0, 0), and of any other row.
constexpr std::uint32_t ChangedRowColor = 0x000080;
constexpr std::uint32_t PlainRowColor = 0x000000;

// A snapshot of the row at the 1-based index: its key, its own text, sub-items 1 to 20
// (the size with its twelve-digit tag), its colour and its selection. The row keeps no
// bold flags, check marks, icons or tool tips (the window adds icons), so those stay empty.
ListItemData copyListItem(const FileListStore& store, int index);
// Makes a row from a snapshot at the 1-based index (1 to rows + 1). Fails when the key is
// listed already, the index lies outside the list, or a time or size does not read back.
Result<void> insertListItem(FileListStore& store, const ListItemData& data, int index);
// Moves the row at the 1-based index `item` to the place of the row at `target`: in front
// of it when it moves up, behind it when it moves down; nothing when both are one row.
void moveListItem(FileListStore& store, int item, int target);

} // namespace kalvo
