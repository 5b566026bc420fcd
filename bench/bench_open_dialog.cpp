// Measures the standard open procedure offscreen: a folder of 100,000 files in 100
// sub-folders (KALVO_BENCH_FILES files per folder, 1,000) opened with "all files" and
// "sub-folders" until the list shows them, beside `find -printf` over the same folder, the two
// run in turn, best of at least five runs of each.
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
#include "controls/ui/clsMdlCommonDialog.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"

using namespace kalvo;

namespace {

using namespace kalvo::bench;

constexpr int FolderCount = 100;
const int FilesPerFolder = qEnvironmentVariableIntValue("KALVO_BENCH_FILES") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_FILES")
    : 1000;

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

// A fresh main window with both boxes ticked, the dialog set to open the folder.
void prepareWindow(const QString& folder)
{
    FormLoader::unloadAll();
    QCoreApplication::processEvents();
    (void)Settings::setLastPath(folder + u'/');
    frmMain& window = FormLoader::load<frmMain>();
    window.controls().get<QCheckBox>(u"chkAll")->setChecked(true);
    window.controls().get<QCheckBox>(u"chkSub")->setChecked(true);
    confirmNextDialog();
}

void openAllFiles()
{
    frmMain& window = FormLoader::load<frmMain>();
    window.showOpenDialog(1);
    window.controls().get<QTableView>(u"lstFilesDetails")->viewport()->repaint();
    QCoreApplication::processEvents();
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
        if (!dir.isValid() || !QDir().mkpath(sub) || !createImageFiles(sub, FilesPerFolder)) {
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

    const int expected = FolderCount * FilesPerFolder;
    bool found = false;
    const auto outcomes
        = compareAndPrint(QStringLiteral("opening %1 files in %2 folders through the open dialog until shown")
                              .arg(expected)
                              .arg(FolderCount),
            {{"Kalvo", openAllFiles, [&] { prepareWindow(folder); },
                 [&] { return FormLoader::load<frmMain>().store().rowCount() == expected; }},
                {"find -printf", [&] { found = runProgram("find", findArguments(folder)); }, {},
                    [&] { return found; }, missingProgram("find", "findutils")}});
    FormLoader::unloadAll();
    return allOk(outcomes) ? 0 : 1;
}
