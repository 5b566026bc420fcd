#pragma once

#include <memory>

#include <QMainWindow>

#include "app/main_window_texts.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "mainwindow/ui/MainWindowSettings.h"
#include "platform/ui/Form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace kalvo {

class AssistantLink;
class FileAdder;
class FileListModel;
class FileListView;
class RowPanel;
struct PowerOpenChoice;
struct RenameReport;

// The program's main window and the owner of the file list: it loads the rest of the
// program's start-up, shows the rows in the list's three views, offers every command through
// its menus and toolbars, refreshes the preview after each change and asks its closing
// questions. The rows live in the store; the views only show it. While it is loaded it is
// the renaming dialogs' context.
// Whether somebody is there to answer while a script plays.
enum class ScriptPlay { Attended, Unattended };

class frmMain final : public QMainWindow, public Form, public ActionContext, private MainWindowTexts {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    frmMain();
    ~frmMain() override;

    FileListStore& store() { return m_store; }
    FileListModel& model() { return *m_model; }
    int lngChanged() const { return m_store.lngChanged(); }
    int lngDirCount() const { return m_store.lngDirCount(); }
    FileListView& fileListView() { return *m_list; }

    void setLngalt();
    void refreshPreview() override;
    void mnuUndo_Click();
    void mnuRejectChanges_Click();
    // Takes the changes as the main toolbar's button is set: renamed in place, or copied.
    void runTakeChanges();
    bool runMainToolbarWindow(const QString& key);
    // A menu item by its name (for a menu, the item that opens it) and a main toolbar button
    // by its key, as the assistant and the stored settings read and set them.
    QAction* action(const QString& name, int index = -1) const;
    QAction* mainToolbarButton(const QString& key) const { return button(m_btnBarMain, key); }

    // The renaming dialogs' context.
    FileListStore& fileList() override { return m_store; }
    int applyScopeIndex() const override;
    void showStatus(const QString& text) override;
    int currentRow() const override;

    // The renaming actions whose dialogs exist; the assistant calls them too.
    void mnuRename01_Click();
    void mnuRename03_Click();
    void mnuRename04_Click();
    void mnuRename05_Click();
    void mnuRename06_Click();
    void mnuRename07_Click();
    void mnuRename10_Click();
    void mnuRename02_Click();
    void mnuRename08_Click();
    void mnuRename09_Click();
    void mnuRenameStructure_Click();
    void mnuHistory_Click();
    void mnuInfo_Click();
    void mnuUpdate_Click();
    void mnuFindDuplications_Click();
    void mnuSyncFolders_Click();
    void mnuNewNamesFromFile_Click();
    void mnuFileList_Click();
    void mnuMP3List_Click();
    void mnuEXIFList_Click();
    void mnuEditMan_Click();
    void mnuID3Data1_Click();
    void mnuID3Data2_Click();

    // Scripts: recording, the script window, the chosen script of the script toolbar and
    // the saved scripts of its button menu.
    void mnuStartRecordScript_Click();
    void mnuStopRecordScript_Click();
    void mnuStartRunScript_Click();
    void RunSelectedScript_Click();
    void fillScriptMenu();
    // Takes `path` as the script file and, when it exists, plays all its steps; unattended
    // (from the command line) a step that cannot apply is skipped with a note.
    void playScriptFile(const QString& path, ScriptPlay play);

    // The commands that copy, move and delete listed files and change their attributes;
    // the expert ones follow setExpertMode.
    void mnuCopyFiles_Click();
    void mnuMoveFiles_Click();
    void mnuExperts_Click();
    void setExpertMode();
    void mnuFileAttributes_Click();
    void mnuDeleteFiles1_Click();
    void mnuDeleteFiles2_Click();

    // Opening files: the standard dialog (mode 1 files, 2 list files), the Power dialog,
    // and what the Power dialog chose.
    void mnuOpenFile_Click();
    void mnuOpenFromList_Click();
    void showOpenDialog(int mode);
    void openPowerChoice(const PowerOpenChoice& choice);
    void mnuOptions_Click();
    void mnuHelpContent_Click();
    QString helpContext() const { return formName(); }

    // File intake: each runs busy, with "CancelAction" the only live control.
    void addFileToList(const QString& path);
    void openListFile(const QString& path);

    // Sorting by a list column (2 to 8, 21 the unsorted order) and the header cycle.
    void sortList(int column);
    void lstFilesDetails_ColumnClick(int column);
    void mnuViewSortingSorted_Click(int index);
    void mnuViewSortingUnsorted_Click();

    void mnuViewDetails_Click();
    void mnuViewDetailsIcons_Click();
    void mnuViewIcons_Click();
    void mnuViewIconSize_Click(int index);
    void mnuGridLines_Click();
    void mnuImgPreview_Click();

    // The layout rules that Qt's layouts leave over: the minimum size and the list's place.
    void Form_Resize();
    void lstFilesDetails_Click();

protected:
    void formLoad() override;
    void formActivate() override;
    void formQueryUnload(bool& cancel) override;
    void formUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // frmMain_build.cpp
    void buildMenus();
    QMenu* buildFileMenu();
    QMenu* buildEditMenu();
    QMenu* buildViewMenu();
    QMenu* buildScriptMenu();
    QMenu* buildRenameMenu();
    QMenu* buildSpecialMenu();
    QMenu* buildToolsMenu();
    QMenu* buildHelpMenu();
    void buildPopupMenu();
    QAction* addMenuItem(QMenu* menu, const QString& name, int index = -1);
    QMenu* addSubMenu(QMenu* menu, const QString& name);
    // frmMain_toolbars.cpp
    void buildToolbars();
    void buildMainToolbar();
    void buildScriptToolbar();
    void buildLeftToolbar();
    QAction* addButton(QToolBar* bar, const QString& key, int style = 0);
    void addGap(QToolBar* bar, int twips);
    void addDropDownItems(QAction* button, const QStringList& keys);
    // frmMain_list.cpp
    void buildList();
    void buildBottomPanel();
    void buildHiddenControls();
    void markSortColumn(int column);
    // frmMain_views.cpp
    void lstFilesDetails_DragDrop(int row, int targetRow);
    void reorderIconsByPosition(const QStringList& positionKeys);
    void lstFilesDetails_AfterLabelEdit(const QString& key, const QString& text);
    void updateRowButtons();
    void showImagePreview();
    // frmMain_commands.cpp
    void wireCommands();
    void wireViewCommands();
    void wireToolbarCommands();
    // frmMain_windows.cpp
    void wireWindowCommands();
    void openID3Editor(int mode);
    void mainToolbarButtonClick(QAction* button);
    void mainToolbarDropDownClick(QAction* item);
    void leftToolbarButtonClick(const QString& key);
    void runDelList(const QString& tag);
    void toggleToolbar(const QString& menuName, QToolBar* bar);
    void mnuViewPre_Click(int index);
    void copySelectedText(int what);
    RenameReport runRenameFiles(int row);
    bool askTakeChangesAtClosing(bool& cancel);
    void setDropDownToolTip(const QString& key, const QString& menuName);
    void showView(ListViewStyle view);
    // frmMain_files.cpp
    void wireFileCommands();
    void runSelAction(const QString& tag);
    void deleteFilesInScope(bool toTrash);
    // frmMain_scripts.cpp
    void wireScriptCommands();
    void setRecordingCommands(bool recording);
    void scriptDropDownClick(QAction* item);
    void playScript();
    // frmMain_open.cpp
    void wireOpenCommands();
    // frmMain_texts.cpp
    void setColumnTexts();
    void setIconSizeEntries();
    QAction* iconSizeEntry(int index);
    QAction* sortEntry(int index);

    QString menuCaption(const QString& menuName) const override;
    QString applyScopeText() const override;

    // Enables a command unless the task that builds it has not arrived yet.
    void enableCommand(QObject* control, bool flag);
    QAction* button(QToolBar* bar, const QString& key) const;

    FileListStore m_store;
    FileListModel* m_model = nullptr;
    // Declared after the store it adds to, so it goes first.
    std::unique_ptr<FileAdder> m_adder;
    std::unique_ptr<AssistantLink> m_assistant;
    MainWindowSettings m_settings {*this};

    FileListView* m_list = nullptr;
    QToolBar* m_btnBarMain = nullptr;
    QToolBar* m_btnbarScript = nullptr;
    QToolBar* m_btnBarLeft = nullptr;
    QComboBox* m_lstApplyTo = nullptr;
    QLabel* m_lblSelectedScript = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_scriptPanel = nullptr;
    RowPanel* m_rowPanel = nullptr;
    QCheckBox* m_chkAll = nullptr;
    QCheckBox* m_chkSub = nullptr;
    QMenu* m_popup = nullptr;
    QMenu* m_iconSizeMenu = nullptr;
    QMenu* m_sortMenu = nullptr;

    int m_intIconSizeIndex = 0;
    int m_intLastSortColumn = 0;
    bool m_refreshing = false;
};

} // namespace kalvo
