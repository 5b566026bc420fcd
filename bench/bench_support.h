#pragma once

// What the benchmarks of the file list share: a clock, a folder of files to add, the
// resident memory of the process and the `find` they are compared with.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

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

} // namespace kalvo::bench
