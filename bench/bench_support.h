#pragma once

// What the benchmarks share: a clock, folders of files, the best of some runs, sizes from the
// environment, the resident memory of the process and the `find` they are compared with.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

namespace kalvo::bench {

inline double milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, milliseconds(work));
    return best;
}

// `count` files "IMG_000000.jpg" ... of up to 4 KiB each.
inline bool createImageFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QString("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(i % 4096, 'x'));
    }
    return true;
}

inline long residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// One run of `find DIR -type f -printf '%s %T@\n'`, the yardstick of adding files.
inline void runFind(const QString& folder)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start("find", {folder, "-type", "f", "-printf", "%s %T@\n"});
    process.waitForFinished(-1);
}

// Files named by `nameOf(i)` for i below `count`, each holding its name, so that a rename
// can be checked by content.
inline bool createNamedFiles(const QString& folder, int count, const std::function<QString(int)>& nameOf)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(nameOf(i));
        const int fd
            = ::open(QFile::encodeName(folder).append(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, name.constData(), std::size_t(name.size())) == name.size();
        if (::close(fd) != 0 || !written)
            return false;
    }
    return true;
}

// The best of some runs; not ok when any run lost or misplaced a file.
struct Best final {
    double milliseconds = 0;
    bool ok = true;

    void add(double elapsed, bool runOk)
    {
        milliseconds = milliseconds == 0 ? elapsed : std::min(milliseconds, elapsed);
        ok = ok && runOk;
    }
};

// A comma-separated list of numbers from the environment, or the fallback.
inline std::vector<int> numbersFromEnvironment(const char* name, std::vector<int> fallback)
{
    const QByteArray text = qgetenv(name);
    std::vector<int> numbers;
    for (const QByteArray& part : text.split(',')) {
        if (const int number = part.trimmed().toInt(); number > 0)
            numbers.push_back(number);
    }
    return numbers.empty() ? fallback : numbers;
}

} // namespace kalvo::bench
