#pragma once

#include <QString>
#include <QUrl>

namespace kalvo {

// The help file the active language names ([Main] "hlpfile") in the program folder, opened
// at the topic of a window: the anchor whose id is the window's help context.
QString helpFilePath();
// The file's URL with the context as its fragment; an empty URL when the language names no
// help file.
QUrl helpTopicUrl(const QString& context);

// Opens the help topic with the desktop's handler for HTML files. A missing file, or a
// desktop that cannot open it, is told in one message.
void showHelpTopic(const QString& context);

} // namespace kalvo
