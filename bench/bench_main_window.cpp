// Measures the main window offscreen: adding 100,000 files of one folder from the command
// line until the list is shown, beside a `find` over the same folder; the preview refresh
// with the window after an action that changed every row and after one that changed none;
// and the resident memory of the rows beyond the empty window's.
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
#include "mainwindow/frmMain.h"
#include "mainwindow/main_window_services.h"

using namespace kalvo;

namespace {

using bench::milliseconds;
using bench::residentBytes;

constexpr int FileCount = 100000;
constexpr int Runs = 3;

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
    double changed = 1e300;
    double unchanged = 1e300;
    for (int run = 0; run < Runs; ++run) {
        window.store().updateRows(
            [&](FileRow& row) { row.setNewName(row.currentName() + QString::number(run)); });
        changed = std::min(changed, milliseconds([&] { window.refreshPreview(); }));
        unchanged = std::min(unchanged, milliseconds([&] { window.refreshPreview(); }));
    }
    std::printf("refreshPreview with the window, %d rows: every row changed %.1f ms, none changed %.1f ms\n",
        window.store().rowCount(), changed, unchanged);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/files";
    if (!dir.isValid() || !QDir().mkpath(folder) || !bench::createImageFiles(folder, FileCount)) {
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

    double find = 1e300;
    double adding = 1e300;
    for (int run = 0; run < Runs; ++run) {
        find = std::min(find, milliseconds([&] { bench::runFind(folder); }));
        adding = std::min(adding, addFromCommandLine(folder));
        if (run + 1 < Runs)
            closeWindow();
    }
    std::printf("adding %d files from the command line until shown: %.1f ms; find: %.1f ms; ratio %.2f\n",
        FileCount, adding, find, adding / find);
    std::printf("resident memory per row beyond the empty window: %.0f bytes\n",
        double(residentBytes() - emptyWindow) / FileCount);
    measureRefresh(FormLoader::load<frmMain>());
    closeWindow();
    return 0;
}
