#pragma once

class QAction;
class QCheckBox;
class QString;
class QToolBar;

namespace kalvo {

class FileListStore;
class FileListView;
class SettingsSave;
class frmMain;

// The main window's stored settings: the toolbars, the list's columns, view and order, the
// window's place and the options, restored as the window loads and stored as it closes. It
// reads and sets the window through its public commands and its registered controls.
class MainWindowSettings final {
public:
    explicit MainWindowSettings(frmMain& window);
    MainWindowSettings(const MainWindowSettings&) = delete;
    MainWindowSettings& operator=(const MainWindowSettings&) = delete;

    void restoreToolbars();
    void restoreListSettings();
    void restoreWindowPlacement();
    void restoreOptions();
    void saveLayoutSettings(SettingsSave& save);
    void saveViewSettings(SettingsSave& save);
    void saveAlwaysSettings(SettingsSave& save);

private:
    QAction* action(const QString& name, int index = -1) const;
    // The standard open dialog's all-files and sub-folder options.
    QCheckBox* openOption(const QString& name) const;
    QToolBar* toolbar(const QString& name) const;
    FileListView& list() const;
    FileListStore& store() const;

    frmMain& m_window;
};

} // namespace kalvo
