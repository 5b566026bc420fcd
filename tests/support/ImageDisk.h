#pragma once

// A small disk of a given kind, made in an image file and mounted through a loop device, for
// tests that need what such a disk does to files: ext4 made with 128-byte inodes keeps no
// birth times, and exFAT through FUSE keeps no hard links or attributes and numbers its
// files afresh each time it is mounted.
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::test {

class ImageDisk final {
public:
    enum class Kind { Ext4WithoutBirthTimes, ExFat };

    explicit ImageDisk(Kind kind, int megabytes = 64)
        : m_kind(kind)
    {
        const QString image = m_dir.path() + QStringLiteral("/disk.img");
        m_mount = m_dir.path() + QStringLiteral("/mount");
        QFile file(image);
        if (::geteuid() != 0 || !QDir().mkpath(m_mount) || !file.open(QIODevice::WriteOnly)
            || !file.resize(qint64(megabytes) << 20))
            return;
        file.close();
        const bool made = kind == Kind::ExFat ? run(QStringLiteral("mkfs.exfat"), {image})
                                              : run(QStringLiteral("mkfs.ext4"),
                                                  {QStringLiteral("-q"), QStringLiteral("-I"),
                                                      QStringLiteral("128"), QStringLiteral("-F"), image});
        QString device;
        if (made
            && run(
                QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &device))
            m_device = device.trimmed();
        m_mounted = !m_device.isEmpty() && mount();
    }
    ~ImageDisk()
    {
        if (m_mounted)
            unmount();
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

    bool isValid() const { return m_mounted; }
    // The mount point, without a trailing "/".
    const QString& root() const { return m_mount; }
    // Unmounts the disk and mounts it again, as a user does who takes a stick out and puts
    // it back.
    bool remount()
    {
        m_mounted = unmount() && mount();
        return m_mounted;
    }

private:
    static bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return false;
        if (output != nullptr)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }
    bool mount()
    {
        if (m_kind == Kind::ExFat)
            return run(QStringLiteral("mount.exfat-fuse"), {m_device, m_mount});
        return ::mount(QFile::encodeName(m_device).constData(), QFile::encodeName(m_mount).constData(),
                   "ext4", 0, nullptr)
            == 0;
    }
    bool unmount() { return ::umount2(QFile::encodeName(m_mount).constData(), 0) == 0; }

    Kind m_kind;
    QTemporaryDir m_dir;
    QString m_mount;
    QString m_device;
    bool m_mounted = false;
};

} // namespace kalvo::test
