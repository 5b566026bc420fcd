/*
 * Joins paths into one NUL-separated text and splits it back, which returns the same paths as long
 * as none is empty or holds a NUL.
 */
#include "platform/path_list.h"

namespace kalvo {

namespace {

constexpr QChar Nul = QChar(0);

} // namespace

QString joinFileList(const QStringList& paths)
{
    QString list;
    for (const QString& path : paths) {
        list += path;
        list += Nul;
    }
    list += Nul;
    return list;
}

QString& addDoubleNull(QString& text)
{
    if (text.endsWith(QString(2, Nul)))
        return text;
    // An empty text ends in no NUL, so it becomes two.
    text += text.endsWith(Nul) ? QString(1, Nul) : QString(2, Nul);
    return text;
}

bool isFileList(const QString& text)
{
    return text.contains(QString(2, Nul));
}

QStringList splitFileList(const QString& text)
{
    QStringList paths;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(Nul, start);
        if (end < 0)
            end = text.size();
        // An empty entry is the NUL that ends the list.
        if (end == start)
            break;
        paths.append(text.mid(start, end - start));
        // For "a\0b\0\0" the starts are 0, 2 and 4, where the empty entry stops the loop.
        start = end + 1;
    }
    return paths;
}

} // namespace kalvo
