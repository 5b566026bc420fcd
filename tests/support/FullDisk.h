#pragma once

#include <sys/mount.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "support/FileSizeLimit.h"

namespace kalvo::test {

// A folder on a disk that fills after `bytes`: a small tmpfs mounted over it where the
// machine lets us mount one, else a file-size limit, which fails writes past the same size.
class FullDisk final {
public:
    explicit FullDisk(unsigned long bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(qulonglong(bytes));
        m_mounted
            = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData())
            == 0;
        if (!m_mounted)
            m_limit = std::make_unique<FileSizeLimit>(bytes);
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isActive() const { return m_mounted || (m_limit && m_limit->isActive()); }
    // Makes the mounted disk read-only, for root as well; false where it is no mount of ours.
    bool makeReadOnly()
    {
        return m_mounted
            && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   nullptr)
            == 0;
    }
    // The folder with a trailing "/".
    QString path() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::unique_ptr<FileSizeLimit> m_limit;
};

} // namespace kalvo::test
