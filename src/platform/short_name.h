#pragma once

#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// Linux keeps no 8.3 short names, so the alias is derived the way Windows forms one: a name
// that already fits 8.3 (one to eight characters, an optional extension of up to three, no
// blank and only the characters 8.3 names allow) is its own alias in upper case. Any other
// name loses its leading dots, blanks, further dots and the accents of its letters; the
// characters + , ; = [ ] and those without an ASCII form become "_"; the alias is the first
// six characters of the rest (fewer as the number grows), "~", the lowest number not taken
// by another name of the folder, and the first three characters of the extension.
// Names that fit come first; the others are numbered in the order of their names.

// The alias of `name` among the names of its folder (`folderNames` may hold `name` itself).
QString shortNameAlias(const QString& name, const QStringList& folderNames);

// The alias of an existing regular file, against every entry of its folder. An Error when
// the file does not exist; nothing is created.
Result<QString> getShortName(const QString& path);

} // namespace kalvo
