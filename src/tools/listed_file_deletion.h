#pragma once

#include "platform/file_operations.h"

namespace kalvo {

class FileListRows;

struct ListedDeletion final {
    // What happened to each file handed over, and the listed folders that were refused.
    FileOperationReport report;
    int removedRows = 0;
};

// Deletes the files of the rows in the apply scope in one batch that asks first, to the
// trash or for good, then takes out of the list exactly the rows whose file is gone (also
// one that was gone before). A listed path that has become a folder is refused, never
// deleted with its contents; a link is deleted itself, never what it points to. A file the
// trash cannot take stays where it is and is reported. With no row in the scope nothing
// happens at all.
ListedDeletion deleteListedFiles(FileListRows& rows, DeleteMode mode, const FileOperationRunner& run);

} // namespace kalvo
