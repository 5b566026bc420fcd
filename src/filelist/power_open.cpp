/*
 * Two parts of a file-choosing dialog are prepared here: its filter masks and its list of drives.
 * The masks are kept consistent after a change, with the first standing for no restriction, and
 * the checked ones are then joined into one pattern string. The drives start with two fixed
 * entries, to which the mounted volumes are added after filtering and classification.
 */
#include "filelist/power_open.h"

#include <QDir>
#include <QStorageInfo>

#include "app/folder_path.h"
#include "platform/folder_entries.h"

namespace kalvo {

// Call this after the mask at `changed` has its new state. The first mask and the others exclude
// each other, and one mask stays checked: checking mask 1 clears mask 0, and clearing mask 1
// again, with no other checked, brings mask 0 back.
void applyMaskRules(QList<Settings::PowerFilter>& masks, int changed)
{
    if (masks.isEmpty() || changed < 0 || changed >= masks.size())
        return;
    if (changed == 0 && masks[0].checked) {
        for (int i = 1; i < masks.size(); ++i)
            masks[i].checked = false;
    } else if (changed > 0 && masks[changed].checked) {
        masks[0].checked = false;
    }
    const bool anyChecked = std::any_of(
        masks.cbegin(), masks.cend(), [](const Settings::PowerFilter& mask) { return mask.checked; });
    if (!anyChecked)
        masks[0].checked = true;
}

QString maskPattern(const QList<Settings::PowerFilter>& masks)
{
    QString pattern = QStringLiteral("*.*");
    for (const Settings::PowerFilter& mask : masks) {
        if (!mask.checked)
            continue;
        // "*.*" doubles as the sign that nothing narrower has been taken, so the next checked mask
        // replaces it. "*.png" and "*.txt" give "*.png;*.txt"; with nothing checked, "*.*"
        // remains.
        if (pattern == u"*.*")
            pattern = mask.mask;
        else
            pattern += u';' + mask.mask;
    }
    return pattern;
}

QString cleanMaskText(const QString& text)
{
    QString cleaned;
    for (const QChar c : text) {
        // Wildcards and ";" are kept, so one text can still hold several patterns.
        if (!QStringView(u"\"/:<>\\|").contains(c))
            cleaned += c;
    }
    return cleaned;
}

namespace {

bool isNetworkType(const QByteArray& type)
{
    return type.startsWith("nfs") || type.startsWith("cifs") || type.startsWith("smb")
        || type == "fuse.sshfs";
}

int driveType(const QStorageInfo& volume)
{
    const QByteArray type = volume.fileSystemType();
    // The file system is tested before the mount point, so a network share under /media/ gives 3,
    // not 1.
    if (isNetworkType(type))
        return 3;
    if (type == "iso9660" || type == "udf")
        return 4;
    if (volume.rootPath().startsWith(QStringLiteral("/media/"))
        || volume.rootPath().startsWith(QStringLiteral("/run/media/")))
        return 1;
    return 2;
}

// Volumes that only the system uses and nobody opens files from.
bool isSystemVolume(const QStorageInfo& volume)
{
    const QByteArray type = volume.fileSystemType();
    // Mounts below /run/ are left out except those below /run/media/, which driveType reports as
    // 1.
    return isPseudoFileSystemFolder(volume.rootPath()) || type == "tmpfs" || type == "overlay"
        || type == "squashfs" || type.startsWith("fuse.portal")
        || volume.rootPath().startsWith(QStringLiteral("/snap/"))
        || (volume.rootPath().startsWith(QStringLiteral("/run/"))
            && !volume.rootPath().startsWith(QStringLiteral("/run/media/")));
}

} // namespace

QList<PowerDrive> powerDrives()
{
    // The root and the home folder go in before the scan, so they are listed even if no volume is
    // mounted there, and a volume that is mounted there is dropped as a duplicate.
    QList<PowerDrive> drives {{QStringLiteral("/"), QStringLiteral("/"), 2}};
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != u"/")
        drives.append({addBackslash(home), home, 2});
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Roots are compared as text, so both sides must have gone through addBackslash.
        const QString root = addBackslash(volume.rootPath());
        if (!volume.isValid() || !volume.isReady() || isSystemVolume(volume))
            continue;
        if (std::any_of(
                drives.cbegin(), drives.cend(), [&](const PowerDrive& drive) { return drive.root == root; }))
            continue;
        PowerDrive drive {root, volume.rootPath(), driveType(volume)};
        // Type 3 shows its device and type 2 its volume name, if it has one; the other types show
        // the bare mount path.
        if (drive.type == 3)
            drive.text += QStringLiteral(" [") + QString::fromLocal8Bit(volume.device()) + u']';
        else if (drive.type == 2 && !volume.name().isEmpty())
            drive.text += QStringLiteral(" [") + volume.name() + u']';
        drives.append(drive);
    }
    return drives;
}

} // namespace kalvo
