/*
 * Decides from the list's scope number whether a row takes part; an unknown number admits no row.
 */
#include "tools/FileListRows.h"

namespace kalvo {

bool isRowInApplyScope(const FileListRows& rows, int row)
{
    switch (rows.applyScope()) {
    case 0:
        return true;
    case 1:
        return rows.isRowSelected(row);
    case 2:
        return !rows.isRowSelected(row);
    default:
        return false;
    }
}

} // namespace kalvo
