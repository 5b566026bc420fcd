/*
 * Keeps a small ring of open folder descriptors for calls that name entries relative to a folder,
 * and splits paths into the folder and name such calls take. The ring owns its descriptors: one
 * handed out is closed by the eighth later miss, or with the object.
 */
#include "platform/detail/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace kalvo::detail {

OpenFolders::~OpenFolders()
{
    for (const Folder& folder : m_folders) {
        if (folder.fd >= 0)
            ::close(folder.fd);
    }
}

int OpenFolders::descriptor(QStringView path, dev_t& device)
{
    for (int i = 0; i < Kept; ++i) {
        // Newest first: with m_last at 2 the slots go 2, 1, 0, 7 and on to 3. A hit leaves m_last
        // alone, so age counts from opening, not from last use.
        const Folder& folder = m_folders[(m_last + Kept - i) % Kept];
        if (folder.fd >= 0 && path == folder.path) {
            device = folder.device;
            return folder.fd;
        }
    }
    // The folder open longest gives way.
    m_last = (m_last + 1) % Kept;
    Folder& folder = m_folders[m_last];
    if (folder.fd >= 0)
        ::close(folder.fd);
    folder.path = path.toString();
    // O_PATH needs no read permission on the folder, but the descriptor cannot list it.
    folder.fd = ::open(QFile::encodeName(folder.path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info { };
    if (folder.fd >= 0 && ::fstat(folder.fd, &info) != 0) {
        ::close(folder.fd);
        // A failed slot never matches, so the next call for that path tries again.
        folder.fd = -1;
    }
    folder.device = info.st_dev;
    device = folder.device;
    return folder.fd;
}

QStringView folderOf(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return u".";
    return slash == 0 ? QStringView(u"/") : path.left(slash);
}

QStringView nameOf(QStringView path)
{
    // Without a slash, -1 + 1 gives 0 and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

EntryInfo inspectEntryAt(int folderFd, const char* name)
{
    struct stat info { };
    if (*name == '\0' || ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return entryInfoOf(info);
}

} // namespace kalvo::detail
