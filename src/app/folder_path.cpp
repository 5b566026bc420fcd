/*
 * Adds or strips the closing slash of a path as plain text, and builds missing folders level by
 * level through one helper that tests before it creates.
 */
#include "app/folder_path.h"

#include "platform/file_system.h"

namespace kalvo {

namespace {

bool ensureFolder(const QString& path)
{
    return folderExists(path) || createFolder(path).ok();
}

} // namespace

QString addBackslash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString removeBackslash(const QString& path)
{
    if (path == u"/" || !path.endsWith(u'/'))
        return path;
    return path.first(path.size() - 1);
}

bool createFolderPath(const QString& path)
{
    if (!path.startsWith(u'/'))
        return false;
    // For "/a/b" the loop ensures "/" and then "/a/"; no slash follows the last part, so the call
    // after the loop handles it.
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        if (!ensureFolder(path.first(slash + 1)))
            return false;
    }
    return ensureFolder(path);
}

} // namespace kalvo
