/*
 * Sets up global application state for main window tests and offers short ways to reach the
 * window's controls and rows. The constructor resets the shared state, points it at a temporary
 * data folder and replaces two window services, but loads no window itself. Tests can therefore
 * still change settings before their first call to window(). The state and services are global, so
 * only one fixture can be alive at a time.
 */
#pragma once

#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTableView>
#include <QToolBar>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ini_file.h"
#include "support/TestDir.h"

namespace kalvo::test {

// A data folder with its own settings file, the shipped English texts, and a main window
// whose start-up takes that state as it stands and whose rename run only records.
struct MainWindowFixture {
    MainWindowFixture()
    {
        resetAppState();
        resetScriptState();
        clearIniCache();
        AppState& state = appState();
        state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
        state.strDataPath = data.path();
        // The name is appended without a separator, so the data path has to end with one.
        state.strSettingsFile = state.strDataPath + QStringLiteral("settings.zqp");
        state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        state.strVersion = QStringLiteral("1.01");
        mainWindowServices() = {};
        mainWindowServices().initProgram = [] {};
        // Touches neither files nor rows and returns an empty report. It captures this fixture,
        // which is why the fixture cannot be copied and the destructor clears the services.
        mainWindowServices().renameFiles = [this](FileListStore&, int row) {
            renameRuns.push_back(row);
            return RenameReport {};
        };
    }

    ~MainWindowFixture()
    {
        // The window goes first, while the services and both folders it may use still exist.
        FormLoader::unloadAll();
        mainWindowServices() = {};
    }

    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    static frmMain& window() { return FormLoader::load<frmMain>(); }

    // A menu is no action itself, so its menu action stands in for it. The result is null when the
    // control is neither a menu nor an action.
    static QAction* item(const QString& name, int index = -1)
    {
        QObject* control = window().controls().find(name, index);
        if (auto* menu = qobject_cast<QMenu*>(control))
            return menu->menuAction();
        return qobject_cast<QAction*>(control);
    }

    static QAction* toolButton(const QString& bar, const QString& key)
    {
        for (QAction* action : window().controls().get<QToolBar>(bar)->actions()) {
            if (action->property("key").toString() == key)
                return action;
        }
        return nullptr;
    }

    static QTableView* list()
    {
        return window().controls().get<QTableView>(QStringLiteral("lstFilesDetails"));
    }

    // Gives every row the new name that `rename` makes of its current name, as an action would.
    static void applyAction(const std::function<QString(const QString&)>& rename)
    {
        window().store().updateRows([&](FileRow& row) { row.setNewName(rename(row.currentName())); });
        window().refreshPreview();
    }

    static QStringList newNames()
    {
        QStringList names;
        for (int i = 0; i < window().store().rowCount(); ++i)
            names.append(window().store().row(i).newName());
        return names;
    }

    TestDir data;
    TestDir files;
    std::vector<int> renameRuns;
};

} // namespace kalvo::test
