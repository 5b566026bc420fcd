// Measures the file-list store: adding 100,000 files of one folder beside a `find` over the
// same folder, the preview refresh after an action that changed every row and after one that
// changed none, and the memory a row takes.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "mainwindow/FileIntake.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/FileListStore.h"
#include "mainwindow/preview_refresh.h"

using namespace kalvo;

namespace {

constexpr int FileCount = 100000;
constexpr int Runs = 3;

double milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double bestOf(const std::function<void()>& work)
{
    double best = 1e300;
    for (int run = 0; run < Runs; ++run)
        best = std::min(best, milliseconds(work));
    return best;
}

bool createFiles(const QString& folder)
{
    for (int i = 0; i < FileCount; ++i) {
        QFile file(folder + QString("/IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(i % 4096, 'x'));
    }
    return true;
}

long residentBytes()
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

long heapInUse()
{
    return static_cast<long>(::mallinfo2().uordblks);
}

void measureMemory(const QString& folder)
{
    ::malloc_trim(0);
    const long rssBefore = residentBytes();
    const long heapBefore = heapInUse();
    {
        FileListStore store;
        FileIntake(store).addFolderToList(folder);
        refreshPreviewRows(store, ListViewStyle::Details);
        const double rows = store.rowCount();
        std::printf("memory per row after adding %d rows: resident %.0f bytes, heap %.0f bytes\n",
            store.rowCount(), (residentBytes() - rssBefore) / rows, (heapInUse() - heapBefore) / rows);
        for (int action = 0; action < 10; ++action) {
            store.updateRows([&](FileRow& row) { row.setNewName(row.newName() + QString::number(action)); });
            refreshPreviewRows(store, ListViewStyle::Details);
        }
        std::printf(
            "memory per row with ten undo levels: heap %.0f bytes\n", (heapInUse() - heapBefore) / rows);
    }
}

void measureRefresh(FileListStore& store, const char* order)
{
    int action = 0;
    double best = 1e300;
    for (int run = 0; run < Runs; ++run) {
        store.updateRows(
            [&](FileRow& row) { row.setNewName(row.currentName() + QString::number(++action)); });
        best = std::min(best, milliseconds([&] { refreshPreviewRows(store, ListViewStyle::Details); }));
    }
    const double unchanged = bestOf([&] { refreshPreviewRows(store, ListViewStyle::Details); });
    std::printf("refresh of %d rows (%s): every row changed %.1f ms, none changed %.1f ms\n",
        store.rowCount(), order, best, unchanged);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/files";
    if (!dir.isValid() || !QDir().mkpath(folder) || !createFiles(folder)) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    measureMemory(folder);

    const double find = bestOf([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start("find", {folder, "-type", "f", "-printf", "%s %T@\n"});
        process.waitForFinished(-1);
    });
    const double adding = bestOf([&] {
        FileListStore store;
        FileListModel model(store);
        FileIntake(store).addFolderToList(folder);
    });
    std::printf("adding %d files: %.1f ms; find over the same folder: %.1f ms; ratio %.2f\n", FileCount,
        adding, find, adding / find);

    FileListStore store;
    FileListModel model(store);
    FileIntake(store).addFolderToList(folder);
    store.setSortKey(SubItem::Position);
    refreshPreviewRows(store, ListViewStyle::Details);
    measureRefresh(store, "unsorted order");
    store.setSortKey(SubItem::CurrentName);
    measureRefresh(store, "sorted by name");
    return 0;
}
