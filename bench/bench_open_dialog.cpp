// Measures the standard open procedure offscreen: a folder of 100,000 files in 100
// sub-folders opened with "all files" and "sub-folders" until the list shows them, beside a
// `find` over the same folder.
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppState.h"
#include "app/settings_catalogue.h"
#include "bench_support.h"
#include "mainwindow/clsMdlCommonDialog.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_window_services.h"

using namespace kalvo;

namespace {

constexpr int FolderCount = 100;
constexpr int FilesPerFolder = 1000;
constexpr int Runs = 3;

// Confirms the next open dialog as it stands: the all-files text in its name box.
void confirmNextDialog()
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&commonDialog(), &clsMdlCommonDialog::DialogInitialized, [connection] {
        QObject::disconnect(*connection);
        QTimer::singleShot(0, [] {
            if (QFileDialog* dialog = commonDialog().liveDialog())
                static_cast<QDialog*>(dialog)->accept();
        });
    });
}

double openAllFiles(const QString& folder)
{
    (void)Settings::setLastPath(folder + u'/');
    frmMain& window = FormLoader::load<frmMain>();
    window.controls().get<QCheckBox>(u"chkAll")->setChecked(true);
    window.controls().get<QCheckBox>(u"chkSub")->setChecked(true);
    confirmNextDialog();
    return bench::milliseconds([&] {
        window.showOpenDialog(1);
        window.controls().get<QTableView>(u"lstFilesDetails")->viewport()->repaint();
        QCoreApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/files";
    for (int i = 0; i < FolderCount; ++i) {
        const QString sub = folder + QString("/sub%1").arg(i, 3, 10, QChar(u'0'));
        if (!dir.isValid() || !QDir().mkpath(sub) || !bench::createImageFiles(sub, FilesPerFolder)) {
            std::fprintf(stderr, "cannot create the files\n");
            return 1;
        }
    }
    AppState& state = appState();
    state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    state.strDataPath = dir.path() + u'/';
    state.strSettingsFile = state.strDataPath + "settings.zqp";
    state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    mainWindowServices().initProgram = [] {};

    double find = 1e300;
    double opening = 1e300;
    for (int run = 0; run < Runs; ++run) {
        find = std::min(find, bench::milliseconds([&] { bench::runFind(folder); }));
        opening = std::min(opening, openAllFiles(folder));
        std::printf("  run %d: %d rows\n", run + 1, FormLoader::load<frmMain>().store().rowCount());
        FormLoader::unloadAll();
        QCoreApplication::processEvents();
    }
    std::printf("opening %d files in %d folders through the open dialog until shown: %.1f ms; find: %.1f ms; "
                "ratio %.2f\n",
        FolderCount * FilesPerFolder, FolderCount, opening, find, opening / find);
    return 0;
}
