#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// Path lists are how lists of paths cross between the parts of the program: every path
// followed by one NUL, the whole ended by one more NUL, so a list always ends in two NULs.

// The paths joined into a path list.
QString joinFileList(const QStringList& paths);

// Completes `text` in place so that it ends in two NULs and returns it: a text already
// ending in one NUL gets one more, any other text two, one ending in two stays as it is.
QString& addDoubleNull(QString& text);

// True when the text is a path list (holds two NULs in a row), even one of a single path;
// a plain path is not.
bool isFileList(const QString& text);

// The paths of a path list, up to the NUL that ends it. A plain text without NULs is one
// path; an empty text is no path.
QStringList splitFileList(const QString& text);

} // namespace kalvo
