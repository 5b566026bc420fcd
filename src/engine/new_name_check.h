#pragma once

#include <QString>

#include "platform/Result.h"

namespace kalvo {

// Whether `name` can be the name of a file in `folder`: not empty, not "." or "..", without
// "/" or NUL (either would move the file elsewhere or cut the name short), and not longer
// than the folder's file system allows. A refused name is an Error of class PathAccess whose
// path is the folder followed by the name.
Result<void> checkNewName(const QString& folder, const QString& name);

// The language key (section "Messages") of the words that say what is wrong with a refused
// new name, "" for a name checkNewName takes.
QString newNameRefusalKey(const QString& folder, const QString& name);

} // namespace kalvo
