// Measures the main window offscreen: adding 100,000 and 300,000 files of one folder (named
// as JPEGs, with the EXIF date column on) from the command line until the list is shown,
// beside a `find` over the same folder; the preview refresh of 100,000 rows in every sort
// order after an action that changed every row and after one that changed none; and the
// resident memory of the rows beyond the empty window's. KALVO_BENCH_SKIP_ADD=1 leaves out the
// timing of adding (and the 300,000 files), for work on the refresh alone.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "app/startup.h"
#include "bench_support.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"

using namespace kalvo;

namespace {

using bench::milliseconds;
using bench::residentBytes;

constexpr int FileCounts[] = {100000, 300000};
constexpr int Runs = 5;

void closeWindow()
{
    FormLoader::unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void showList(frmMain& window)
{
    window.controls().get<QTableView>(u"lstFilesDetails")->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The command line's way in: the first file loads the window, then the rows are shown.
double addFromCommandLine(const QString& folder)
{
    const double intake = milliseconds(
        [&] { processCommandArguments(commandArguments({folder}), programStartupServices()); });
    frmMain& window = FormLoader::load<frmMain>();
    const double shown = milliseconds([&] {
        window.refreshPreview();
        showList(window);
    });
    std::printf("  intake %.1f ms, refresh and paint %.1f ms\n", intake, shown);
    return intake + shown;
}

void measureRefresh(frmMain& window)
{
    struct Order {
        const char* name;
        int column;
        SortOrder direction;
    };
    const Order orders[] = {{"unsorted", 21, SortOrder::Ascending}, {"by name", 3, SortOrder::Ascending},
        {"by new name, descending", 4, SortOrder::Descending}, {"by modified", 6, SortOrder::Ascending},
        {"by size", 8, SortOrder::Ascending}};
    for (const Order& order : orders) {
        window.store().setSortOrder(order.direction);
        window.sortList(order.column);
        double changed = 1e300;
        double unchanged = 1e300;
        for (int run = 0; run < Runs; ++run) {
            window.store().updateRows(
                [&](FileRow& row) { row.setNewName(row.currentName() + QString::number(run)); });
            changed = std::min(changed, milliseconds([&] { window.refreshPreview(); }));
            unchanged = std::min(unchanged, milliseconds([&] { window.refreshPreview(); }));
        }
        std::printf("refreshPreview with the window, %d rows, %s: every row changed %.1f ms, none changed "
                    "%.1f ms\n",
            window.store().rowCount(), order.name, changed, unchanged);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    AppState& state = appState();
    state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    state.strDataPath = dir.path() + u'/';
    state.strSettingsFile = state.strDataPath + "settings.zqp";
    state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    mainWindowServices().initProgram = [] {};

    showList(FormLoader::load<frmMain>());
    const long emptyWindow = residentBytes();
    closeWindow();

    const bool skipAdding = qEnvironmentVariableIntValue("KALVO_BENCH_SKIP_ADD") != 0;
    for (const int count : FileCounts) {
        if (skipAdding && count != FileCounts[0])
            continue;
        const QString folder = dir.path() + QStringLiteral("/files%1").arg(count);
        if (!QDir().mkpath(folder) || !bench::createImageFiles(folder, count)) {
            std::fprintf(stderr, "cannot create the files\n");
            return 1;
        }
        double find = 1e300;
        double adding = 1e300;
        for (int run = 0; run < (skipAdding ? 0 : Runs); ++run) {
            find = std::min(find, milliseconds([&] { bench::runFind(folder); }));
            adding = std::min(adding, addFromCommandLine(folder));
            closeWindow();
        }
        if (!skipAdding)
            std::printf(
                "adding %d files from the command line until shown: %.1f ms; find: %.1f ms; ratio %.2f\n",
                count, adding, find, adding / find);
        if (count == FileCounts[0]) {
            addFromCommandLine(folder);
            std::printf("resident memory per row beyond the empty window: %.0f bytes\n",
                double(residentBytes() - emptyWindow) / count);
            measureRefresh(FormLoader::load<frmMain>());
            closeWindow();
        }
        QDir(folder).removeRecursively();
    }
    return 0;
}
