#pragma once

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::test {

// A folder on another file system than `beside`: a small tmpfs of the test's own where the
// machine lets us mount one, else a folder under /dev/shm when that is another device
// (whose trash other programs share). Not valid when neither is at hand.
class OtherFileSystem final {
public:
    explicit OtherFileSystem(const QString& beside)
    {
        if (::mount("tmpfs", QFile::encodeName(m_mount.path()).constData(), "tmpfs", 0, "size=16m") == 0) {
            m_mounted = true;
            m_topDir = m_mount.path();
            m_folder = m_topDir + QStringLiteral("/fixture");
            QDir().mkpath(m_folder);
        } else if (deviceOf(QStringLiteral("/dev/shm")) != deviceOf(beside)) {
            m_shared = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kalvo-test-XXXXXX"));
            m_topDir = QStringLiteral("/dev/shm");
            m_folder = m_shared->path();
        }
    }
    ~OtherFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mount.path()).constData(), MNT_DETACH);
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    bool isValid() const { return !m_folder.isEmpty() && deviceOf(m_folder) != 0; }
    // The mount point of the file system.
    const QString& topDir() const { return m_topDir; }
    // An empty folder of the test's own on it, without a trailing "/".
    const QString& folder() const { return m_folder; }

    static dev_t deviceOf(const QString& path)
    {
        struct stat info { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
    }

private:
    QTemporaryDir m_mount;
    bool m_mounted = false;
    std::unique_ptr<QTemporaryDir> m_shared;
    QString m_topDir;
    QString m_folder;
};

} // namespace kalvo::test
