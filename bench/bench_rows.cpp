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
#include <QTemporaryDir>

#include "bench_support.h"
#include "filelist/FileIntake.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"

using namespace kalvo;

namespace {

using bench::bestOf;
using bench::milliseconds;
using bench::residentBytes;

constexpr int FileCount = 100000;
constexpr int Runs = 3;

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
    const double unchanged = bestOf(Runs, [&] { refreshPreviewRows(store, ListViewStyle::Details); });
    std::printf("refresh of %d rows (%s): every row changed %.1f ms, none changed %.1f ms\n",
        store.rowCount(), order, best, unchanged);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/files";
    if (!dir.isValid() || !QDir().mkpath(folder) || !bench::createImageFiles(folder, FileCount)) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    measureMemory(folder);

    const double find = bestOf(Runs, [&] { bench::runFind(folder); });
    const double adding = bestOf(Runs, [&] {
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
