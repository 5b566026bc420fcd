#pragma once

// What the benchmarks share: a clock, folders of files, the best of some runs, Kalvo and its
// anchors run in turn, sizes from the environment, the resident memory of the process and the
// `find` they are compared with.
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
#include <QStandardPaths>
#include <QString>
#include <QStringList>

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

// The arguments of `find DIR -type f -printf '%s %T@\n'`, the yardstick of adding files.
inline QStringList findArguments(const QString& folder)
{
    return {folder, "-type", "f", "-printf", "%s %T@\n"};
}

// One run of that `find`.
inline void runFind(const QString& folder)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start("find", findArguments(folder));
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

// Fewer runs leave a disturbance of the loaded machine in the best time too often.
constexpr int MinRuns = 5;

// The runs of each side of a comparison: KALVO_BENCH_REPEAT where it asks for more than
// MinRuns, else MinRuns.
inline int comparisonRuns()
{
    return std::max(MinRuns, qEnvironmentVariableIntValue("KALVO_BENCH_REPEAT"));
}

// One side of a comparison: Kalvo, an outside tool that does the same (its anchor) or a floor
// of the program's own. `prepare` readies each run and `check` judges it, both outside the
// clock; a run whose check fails marks the side not ok. A side whose `missing` says why it
// cannot run is reported as missing instead of being timed.
struct Contender final {
    QString name;
    std::function<void()> work;
    std::function<void()> prepare = {};
    std::function<bool()> check = {};
    QString missing = {};
};

struct Outcome final {
    QString name;
    Best best;
    QString missing;
    int runs = 0;
};

// Runs every side once per round, in turn, for `runs` rounds and keeps the best time of each,
// so that whatever else the machine does meanwhile weighs on every side alike.
inline std::vector<Outcome> compareAlternately(int runs, const std::vector<Contender>& sides)
{
    std::vector<Outcome> outcomes;
    for (const Contender& side : sides)
        outcomes.push_back({side.name, {}, side.missing, 0});
    for (int round = 0; round < runs; ++round) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const Contender& side = sides[i];
            if (!side.missing.isEmpty())
                continue;
            if (side.prepare)
                side.prepare();
            const double elapsed = milliseconds(side.work);
            outcomes[i].best.add(elapsed, !side.check || side.check());
            ++outcomes[i].runs;
        }
    }
    return outcomes;
}

// Prints the best time of each side and, for every side after the first, the ratio of the
// first side's time to its own: above 1 the first side (Kalvo) is slower.
inline void printOutcomes(const QString& what, const std::vector<Outcome>& outcomes)
{
    const int runs = outcomes.empty() ? 0 : outcomes.front().runs;
    if (outcomes.size() == 1)
        std::printf("%s (best of %d runs; no anchor):\n", qPrintable(what), runs);
    else
        std::printf("%s (best of %d runs of each, in turn):\n", qPrintable(what), runs);
    qsizetype width = 0;
    for (const Outcome& outcome : outcomes)
        width = std::max(width, outcome.name.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& outcome = outcomes[i];
        std::printf("  %-*s ", int(width), qPrintable(outcome.name));
        if (!outcome.missing.isEmpty()) {
            std::printf("MISSING: %s; no ratio\n", qPrintable(outcome.missing));
            continue;
        }
        std::printf("%10.1f ms", outcome.best.milliseconds);
        const Outcome& first = outcomes.front();
        if (i > 0 && first.missing.isEmpty() && outcome.best.milliseconds > 0)
            std::printf("   ratio %.3g", first.best.milliseconds / outcome.best.milliseconds);
        std::printf("%s\n", outcome.best.ok ? "" : "   A RUN FAILED ITS CHECK");
    }
    std::fflush(stdout);
}

// compareAlternately over comparisonRuns() rounds, printed; returns the outcomes.
inline std::vector<Outcome> compareAndPrint(const QString& what, const std::vector<Contender>& sides)
{
    std::vector<Outcome> outcomes = compareAlternately(comparisonRuns(), sides);
    printOutcomes(what, outcomes);
    return outcomes;
}

// Whether every side that could run passed every check.
inline bool allOk(const std::vector<Outcome>& outcomes)
{
    return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.best.ok; });
}

// Empty when `program` is on the PATH, else the reason an anchor cannot run, naming the
// Debian package that brings it.
inline QString missingProgram(const QString& program, const char* debianPackage)
{
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return {};
    return QStringLiteral("%1 is not on the PATH (Debian package %2)").arg(program, debianPackage);
}

// Runs an outside program to its end with its output discarded, as a user would start it;
// true when it started and exited with status 0.
inline bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace kalvo::bench
