// Measures the file-list store: adding the files of a tree of folders of 1,000 files each
// beside a `find` over the same tree, run by run in turn; the memory a row takes; and the
// preview refresh in every sort order after an action that changed every row and after one
// that changed none. KALVO_BENCH_COUNTS chooses the numbers of files (100,000 by default;
// "100000,1000000" adds the million and compares the cost of a row at both).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

using bench::milliseconds;
using bench::residentBytes;

// Timed runs of adding and of each refresh, of which the best counts. The memory figures come from
// a single pass.
constexpr int Runs = 5;
// The last folder takes what is left: 2,500 files make d0000 and d0001 with 1,000 files each and
// d0002 with 500.
constexpr int FilesPerFolder = 1000;

// Bytes handed out by malloc and not yet freed. Unlike the resident size, this leaves out free
// memory that the allocator keeps for reuse.
long heapInUse()
{
    return static_cast<long>(::mallinfo2().uordblks);
}

// `count` empty files "IMG_0000000.jpg" ... in folders of 1,000.
bool createTree(const QString& root, int count)
{
    for (int first = 0; first < count; first += FilesPerFolder) {
        const QString folder = root + QString("/d%1/").arg(first / FilesPerFolder, 4, 10, QChar(u'0'));
        if (!QDir().mkpath(folder))
            return false;
        for (int i = first; i < std::min(count, first + FilesPerFolder); ++i) {
            const QByteArray path
                = QFile::encodeName(folder + QString("IMG_%1.jpg").arg(i, 7, 10, QChar(u'0')));
            // O_EXCL makes a name that already exists a failure, so a tree that was made holds
            // exactly the files asked for.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::close(fd) != 0)
                return false;
        }
    }
    return true;
}

// Every figure is taken against the same two baselines, so each line includes what the lines
// before it measured. The trim comes first because freed pages still held by the process would
// raise the resident baseline, and the store could then fill them without seeming to grow.
void measureMemory(const QString& root)
{
    ::malloc_trim(0);
    const long rssBefore = residentBytes();
    const long heapBefore = heapInUse();
    FileListStore store;
    FileIntake(store).addFolderToList(root);
    const double rows = store.rowCount();
    std::printf("memory per row after adding %d rows: resident %.0f bytes, heap %.0f bytes\n",
        store.rowCount(), (residentBytes() - rssBefore) / rows, (heapInUse() - heapBefore) / rows);
    refreshPreviewRows(store, ListViewStyle::Details);
    std::printf("memory per row after the first refresh: resident %.0f bytes, heap %.0f bytes\n",
        (residentBytes() - rssBefore) / rows, (heapInUse() - heapBefore) / rows);
    // Each round adds one digit to every new name, the endings growing from 0 to 01 and at last to
    // 0123456789, so no round leaves a row unchanged.
    for (int action = 0; action < 10; ++action) {
        store.updateRows([&](FileRow& row) { row.setNewName(row.newName() + QString::number(action)); });
        refreshPreviewRows(store, ListViewStyle::Details);
    }
    std::printf("memory per row with ten undo levels: heap %.0f bytes\n", (heapInUse() - heapBefore) / rows);
}

// Kalvo and find in turn, the best of each; returns Kalvo's cost of a row in microseconds.
double measureAdding(const QString& root, int count)
{
    // Larger than any real time, so the first run replaces it.
    double find = 1e300;
    double adding = 1e300;
    for (int run = 0; run < Runs; ++run) {
        find = std::min(find, milliseconds([&] { bench::runFind(root); }));
        // A new store for each run, so no run adds to rows that are already there. Making the
        // store and its model is not timed.
        FileListStore store;
        FileListModel model(store);
        adding = std::min(adding, milliseconds([&] { FileIntake(store).addFolderToList(root); }));
    }
    // Milliseconds to microseconds a row: 250 ms for 100,000 files is 2.5 us.
    const double perRow = adding * 1000 / count;
    std::printf("adding %d files: %.1f ms (%.2f us a row); find over the same tree: %.1f ms (%.2f us a "
                "row); ratio %.2f\n",
        count, adding, perRow, find, find * 1000 / count, adding / find);
    return perRow;
}

// Times the refresh under each order on one store that stays filled throughout. With changedToo
// false only the refresh without changes is timed, and the costly renaming of all rows is left
// out.
void measureRefresh(FileListStore& store, bool changedToo)
{
    struct Order {
        const char* name;
        int sortKey;
        SortOrder direction;
    };
    // The files of createTree are empty, so sorting by size meets nothing but equal keys.
    const Order orders[] = {{"unsorted", SubItem::Position, SortOrder::Ascending},
        {"by name", SubItem::CurrentName, SortOrder::Ascending},
        {"by new name, descending", SubItem::NewName, SortOrder::Descending},
        {"by modified", SubItem::Modified, SortOrder::Ascending},
        {"by size", SubItem::Size, SortOrder::Ascending}};
    // Counts on over all rows, runs and orders, so a row never gets a new name it had before. With
    // three rows the first action appends 1, 2 and 3, the next 4, 5 and 6.
    int action = 0;
    for (const Order& order : orders) {
        store.setSortKey(order.sortKey);
        store.setSortOrder(order.direction);
        // Not timed: it takes up the new sort order, so the first timed run does not pay for the
        // switch.
        refreshPreviewRows(store, ListViewStyle::Details);
        double changed = 1e300;
        double unchanged = 1e300;
        for (int run = 0; run < Runs; ++run) {
            if (changedToo) {
                store.updateRows(
                    [&](FileRow& row) { row.setNewName(row.currentName() + QString::number(++action)); });
                changed = std::min(
                    changed, milliseconds([&] { refreshPreviewRows(store, ListViewStyle::Details); }));
            }
            // Follows directly on another refresh, with no change to the rows in between.
            unchanged = std::min(
                unchanged, milliseconds([&] { refreshPreviewRows(store, ListViewStyle::Details); }));
        }
        if (changedToo)
            std::printf("refresh of %d rows (%s): every row changed %.1f ms, none changed %.1f ms\n",
                store.rowCount(), order.name, changed, unchanged);
        else
            std::printf(
                "refresh of %d rows (%s): none changed %.1f ms\n", store.rowCount(), order.name, unchanged);
    }
}

} // namespace

// Handles one count after the other, each in a tree of its own that is removed before the next is
// made. The memory pass comes before the timing, so the tree has already been walked once when the
// first find starts.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    const std::vector<int> counts = bench::numbersFromEnvironment("KALVO_BENCH_COUNTS", {100000});
    // Filled in the order of counts, so the same index fits both in the comparison at the end.
    std::vector<double> perRow;
    for (const int count : counts) {
        const QString root = dir.path() + QString("/files%1").arg(count);
        if (!createTree(root, count)) {
            std::fprintf(stderr, "cannot create the files\n");
            return 1;
        }
        measureMemory(root);
        perRow.push_back(measureAdding(root, count));
        {
            FileListStore store;
            FileListModel model(store);
            FileIntake(store).addFolderToList(root);
            // Every action of the million is slow to make; its refresh is timed unchanged.
            measureRefresh(store, count <= 100000);
        }
        QDir(root).removeRecursively();
    }
    // Compares each further count with the first: 2.5 us a row against 2.0 us prints 1.25, and a
    // value near 1 means that the cost grows in line with the rows. A single count prints nothing
    // here.
    for (std::size_t k = 1; k < counts.size(); ++k)
        std::printf(
            "cost of a row at %d files against %d: %.2f\n", counts[k], counts[0], perRow[k] / perRow[0]);
    return 0;
}
