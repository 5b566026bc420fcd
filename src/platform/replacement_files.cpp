#include "platform/replacement_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QList>

#include "platform/file_system.h"

namespace kalvo {

namespace {

constexpr char Marker[] = ".kalvo-new-";
constexpr qsizetype ChosenLength = 6;

// The characters mkostemp puts in place of the template's X's.
bool isChosenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isReplacementName(const char* name, const QByteArray& prefix)
{
    const qsizetype length = qsizetype(std::strlen(name));
    return length == prefix.size() + ChosenLength
        && std::memcmp(name, prefix.constData(), std::size_t(prefix.size())) == 0
        && std::all_of(name + prefix.size(), name + length, isChosenCharacter);
}

} // namespace

Result<ReplacementFile> createReplacementFile(const QByteArray& target, const QString& path)
{
    QByteArray name = target + Marker + QByteArray(ChosenLength, 'X');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno, path);
    return ReplacementFile {fd, name};
}

void removeLeftoverReplacements(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = target.mid(slash + 1) + Marker;
    DIR* entries = ::opendir(folder.constData());
    if (entries == nullptr)
        return;
    // Named first and removed after: a folder changed while it is read may list an entry
    // twice or not at all.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        if (isReplacementName(entry->d_name, prefix))
            names.append(QByteArray(entry->d_name));
    }
    // Relative to the folder read, whatever happens to its path meanwhile.
    const int folderFd = ::dirfd(entries);
    for (const QByteArray& name : names) {
        struct stat info { };
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            ::unlinkat(folderFd, name.constData(), 0);
    }
    ::closedir(entries);
}

} // namespace kalvo
