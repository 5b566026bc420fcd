#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo {

// A new file written beside another and then renamed over it. Its name is the other's with
// ".kalvo-new-" and six characters that mkostemp chose: a name no user gives, so that what
// a killed writer left can be told from the user's own files.
struct ReplacementFile final {
    int fd = -1;
    QByteArray path;
};

// Creates the new file beside `target` (a path without links), empty, open for reading and
// writing, readable and writable by its owner only; `path` names the file in an error.
Result<ReplacementFile> createReplacementFile(const QByteArray& target, const QString& path);

// Removes the new files that writers of `target` left beside it: regular files of the
// effective user, named as createReplacementFile names them; nothing else, not even a link
// or a folder of such a name. A live writer's file looks just the same: call it only while
// holding what keeps every other writer of `target` out.
void removeLeftoverReplacements(const QByteArray& target);

} // namespace kalvo
