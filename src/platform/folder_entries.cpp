#include "platform/folder_entries.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>

namespace kalvo {

namespace {

bool isPseudoType(const QByteArray& type)
{
    static const QSet<QByteArray> types {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
        "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
        "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs"};
    return types.contains(type);
}

QSet<QString> pseudoMountPoints()
{
    QSet<QString> roots {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (isPseudoType(volume.fileSystemType()))
            roots.insert(volume.rootPath());
    }
    return roots;
}

bool isAscii(const char* name)
{
    for (const char* c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    }
    return true;
}

bool isValidUtf8(const char* name)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(name));
    return !decoder.hasError();
}

// QString::compare without regard to case, by the same folding, with a short way through
// the ASCII letters that most names are made of: Unicode folds them to lower case. Sorting
// a large folder spends most of its time here.
int compareIgnoringCase(const QString& a, const QString& b)
{
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t p = x[i].unicode();
        char16_t q = y[i].unicode();
        if (p >= 0x80 || q >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (p == q)
            continue;
        p = p >= u'A' && p <= u'Z' ? char16_t(p + 32) : p;
        q = q >= u'A' && q <= u'Z' ? char16_t(q + 32) : q;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Names that differ only in case keep one order from run to run.
bool byName(const QString& a, const QString& b)
{
    const int order = compareIgnoringCase(a, b);
    return order != 0 ? order < 0 : a < b;
}

// Sorts as byName does. Names all of ASCII are folded once into one buffer and compared
// there, most of them by their first eight letters alone, rather than folded letter by
// letter in every comparison.
void sortByName(QStringList& names)
{
    struct Folded final {
        // The first eight folded letters, the first in the highest byte, zeros after a
        // shorter name: no name holds a zero, so the order of heads is the order of names.
        std::uint64_t head;
        std::size_t offset;
        std::size_t length;
        qsizetype index;
    };
    std::string buffer;
    std::vector<Folded> folded;
    folded.reserve(std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        Folded entry {0, buffer.size(), std::size_t(name.size()), i};
        for (qsizetype at = 0; at < name.size(); ++at) {
            const char16_t c = name[at].unicode();
            if (c >= 0x80) {
                std::sort(names.begin(), names.end(), byName);
                return;
            }
            const char letter = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            buffer.push_back(letter);
            if (at < 8)
                entry.head |= std::uint64_t(static_cast<unsigned char>(letter)) << (56 - 8 * at);
        }
        folded.push_back(entry);
    }
    const char* text = buffer.data();
    std::sort(folded.begin(), folded.end(), [&](const Folded& a, const Folded& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order = std::memcmp(text + a.offset, text + b.offset, std::min(a.length, b.length));
        if (order != 0)
            return order < 0;
        return a.length != b.length ? a.length < b.length : names[a.index] < names[b.index];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Folded& name : folded)
        sorted.push_back(std::move(names[name.index]));
    names = std::move(sorted);
}

} // namespace

FolderEntries readFolderEntries(const QString& folder, EntryOrder order)
{
    FolderEntries entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        struct stat info { };
        if (type == DT_UNKNOWN && ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISDIR(info.st_mode) ? DT_DIR
                : S_ISREG(info.st_mode)  ? DT_REG
                : S_ISLNK(info.st_mode)  ? DT_LNK
                                         : 0;
        if (type == DT_LNK)
            type = ::fstatat(dirFd, name, &info, 0) == 0 && S_ISREG(info.st_mode) ? DT_REG : 0;
        if (type != DT_REG && type != DT_DIR)
            continue;
        // Most names are ASCII, which UTF-8 spells byte for byte.
        const bool ascii = isAscii(name);
        if (!ascii && !isValidUtf8(name)) {
            ++entries.skipped;
            continue;
        }
        (type == DT_REG ? entries.files : entries.folders)
            .push_back(ascii ? QString::fromLatin1(name) : QFile::decodeName(name));
    }
    ::closedir(dir);
    if (order == EntryOrder::ByName) {
        sortByName(entries.files);
        sortByName(entries.folders);
    }
    return entries;
}

bool isPseudoFileSystemFolder(const QString& folder)
{
    // Read once per run: mounts rarely change while a dialog is open, and a walk asks for
    // every folder it enters.
    static const QSet<QString> roots = pseudoMountPoints();
    QString path = QDir::cleanPath(folder);
    return roots.contains(path);
}

} // namespace kalvo
