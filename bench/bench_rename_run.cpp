// Measures the rename run (all rows, history on) on folders of 10,000 and 100,000 files
// whose content is their name, for three workloads: a prefix, a shift of every number by
// one (a chain) and a rotation of names in groups of three (cycles). Beside it: a plain loop
// of renameat2 calls doing the same renames in a safe order (the floor), and mmv where its
// patterns can express the workload. Every run on a fresh folder; after each, every content
// must be found under its expected name and nothing else may be in the folder.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "engine/rename_run.h"
#include "mainwindow/FileListStore.h"

using namespace kalvo;

namespace {

enum class Workload { Prefix, Shift, Rotate };

QString oldName(int i)
{
    return QStringLiteral("file_%1.txt").arg(i, 6, 10, QChar(u'0'));
}

QString newName(Workload workload, int i, int count)
{
    switch (workload) {
    case Workload::Prefix:
        return QStringLiteral("new_") + oldName(i);
    case Workload::Shift:
        return oldName(i + 1);
    case Workload::Rotate: {
        // Groups of three rotate their names; a short last group stays as it is.
        const int group = i / 3 * 3;
        if (group + 3 > count)
            return oldName(i);
        return oldName(group + (i - group + 1) % 3);
    }
    }
    return {};
}

bool createFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(folder + oldName(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(oldName(i).toUtf8()) < 0)
            return false;
    }
    return true;
}

bool verify(const QString& folder, Workload workload, int count)
{
    if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + newName(workload, i, count));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != oldName(i).toUtf8())
            return false;
    }
    return true;
}

double milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool renameAt(const QString& folder, const QString& from, const QString& to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(folder + from).constData(), AT_FDCWD,
               QFile::encodeName(folder + to).constData(), RENAME_NOREPLACE)
        == 0;
}

// The floor: each file renamed once (a cycle costs one rename more) in an order that never
// meets an existing name.
void floorLoop(const QString& folder, Workload workload, int count)
{
    switch (workload) {
    case Workload::Prefix:
        for (int i = 0; i < count; ++i)
            renameAt(folder, oldName(i), newName(workload, i, count));
        break;
    case Workload::Shift:
        for (int i = count - 1; i >= 0; --i)
            renameAt(folder, oldName(i), newName(workload, i, count));
        break;
    case Workload::Rotate:
        for (int group = 0; group + 3 <= count; group += 3) {
            renameAt(folder, oldName(group + 2), QStringLiteral("spare"));
            renameAt(folder, oldName(group + 1), oldName(group + 2));
            renameAt(folder, oldName(group), oldName(group + 1));
            renameAt(folder, QStringLiteral("spare"), oldName(group));
        }
        break;
    }
}

void kalvoRun(const QString& folder, Workload workload, int count, double& elapsed, int& failures)
{
    FileListStore store;
    for (int i = 0; i < count; ++i) {
        FileRow row(folder + oldName(i), folder, oldName(i));
        row.setNewName(newName(workload, i, count));
        store.appendRow(std::move(row));
    }
    RenameReport report;
    elapsed = milliseconds([&] { report = renameFiles(store, AllRows); });
    failures = int(report.failures.size());
}

const char* workloadName(Workload workload)
{
    switch (workload) {
    case Workload::Prefix:
        return "prefix";
    case Workload::Shift:
        return "shift by one (chain)";
    case Workload::Rotate:
        return "rotation in threes (cycles)";
    }
    return "";
}

void measure(int count, Workload workload)
{
    const auto fresh = [count](QTemporaryDir& dir) {
        const QString folder = dir.path() + u'/';
        return createFiles(folder, count) ? folder : QString();
    };
    QTemporaryDir floorDir;
    const QString floorFolder = fresh(floorDir);
    // Each measurement starts with the disk idle, not behind the writes of the folder.
    ::sync();
    const double floor = milliseconds([&] { floorLoop(floorFolder, workload, count); });
    const bool floorOk = verify(floorFolder, workload, count);

    QTemporaryDir kalvoDir;
    const QString kalvoFolder = fresh(kalvoDir);
    double kalvo = 0;
    int failures = 0;
    ::sync();
    kalvoRun(kalvoFolder, workload, count, kalvo, failures);
    const bool kalvoOk = failures == 0 && verify(kalvoFolder, workload, count);

    std::printf("%7d files, %-28s floor %9.1f ms%s  Kalvo %9.1f ms%s (%.2f x floor)", count,
        workloadName(workload), floor, floorOk ? "" : " LOST", kalvo, kalvoOk ? "" : " LOST", kalvo / floor);
    if (workload == Workload::Prefix) {
        QTemporaryDir mmvDir;
        const QString mmvFolder = fresh(mmvDir);
        const QByteArray command = "cd '" + QFile::encodeName(mmvFolder) + "' && mmv 'file_*' 'new_file_#1'";
        int status = 0;
        ::sync();
        const double mmv = milliseconds([&] { status = std::system(command.constData()); });
        const bool mmvOk = status == 0 && verify(mmvFolder, workload, count);
        std::printf("  mmv %9.1f ms%s", mmv, mmvOk ? "" : " FAILED");
    } else {
        std::printf("  mmv: its patterns cannot express this");
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    appState().strDataPath = data.path() + u'/';
    appState().boolProtocolRen = true;
    for (const int count : {qEnvironmentVariableIntValue("KALVO_BENCH_COUNT") > 0
                 ? qEnvironmentVariableIntValue("KALVO_BENCH_COUNT")
                 : 10000,
             100000}) {
        for (const Workload workload : {Workload::Prefix, Workload::Shift, Workload::Rotate})
            measure(count, workload);
    }
    return 0;
}
