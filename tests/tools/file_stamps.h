#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QString>

#include "platform/DateValue.h"

namespace kalvo::test {

// Sets and reads a file's access and modification stamps straight through the system, so
// that the tests do not check the code with itself.
inline bool setStamps(const QString& path, qint64 access, qint64 modification, long nanoseconds = 0)
{
    const struct timespec times[2] = {{access, nanoseconds}, {modification, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

inline qint64 accessStamp(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_atim.tv_sec : -1;
}

inline qint64 modificationStamp(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mtim.tv_sec : -1;
}

inline unsigned permissions(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

// The local text of a stamp, as the file list shows it.
inline QString stampText(qint64 secs)
{
    return DateValue::fromSecsSinceEpoch(secs).toText();
}

inline qint64 secsOf(const char* localText)
{
    return DateValue::fromText(QString::fromLatin1(localText))->toSecsSinceEpoch().value_or(-1);
}

} // namespace kalvo::test
