#pragma once

#include <QString>

namespace kalvo {

// The path with "/" appended unless it already ends in "/"; "" becomes "/".
QString addBackslash(const QString& path);
// The path without one trailing "/"; the root "/" stays "/".
QString removeBackslash(const QString& path);

// Walks an absolute path from the left and creates every folder of it that is missing.
// False when the path is not absolute or a folder cannot be created; the folders created
// before the failure stay.
bool createFolderPath(const QString& path);

} // namespace kalvo
