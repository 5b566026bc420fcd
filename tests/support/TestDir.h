#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::test {

// A temporary folder for one test, with a helper that writes files into it.
class TestDir final {
public:
    TestDir() = default;

    bool isValid() const { return m_dir.isValid(); }
    // The folder with a trailing "/".
    QString path() const { return m_dir.path() + u'/'; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Writes `bytes` to the relative path (creating folders), optionally with a
    // modification time; returns the absolute path.
    QString createFile(const QString& name, const QByteArray& bytes = {}, const QDateTime& mtime = {}) const
    {
        const QString full = filePath(name);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
            // Buffered bytes written at close would stamp the file anew.
            file.flush();
            if (mtime.isValid())
                file.setFileTime(mtime, QFileDevice::FileModificationTime);
        }
        return full;
    }

    QByteArray read(const QString& name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace kalvo::test
