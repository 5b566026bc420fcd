#pragma once

#include <array>

#include <QMainWindow>

#include "app/main_window_texts.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileIntake.h"
#include "filelist/FileListStore.h"
#include "filelist/preview_refresh.h"
#include "platform/ui/Form.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTableView;
class QToolBar;

namespace kalvo {

class FileListModel;
struct RenameReport;

// The program's main window and the owner of the file list: it loads the rest of the
// program's start-up, shows the rows in three views, offers every command through its
// menus and toolbars, refreshes the preview after each change and asks its closing
// questions. The rows live in the store; the views only show it. While it is loaded it is
// the renaming dialogs' context.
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
    ListViewStyle viewStyle() const { return m_view; }

    void setLngalt();
    void refreshPreview() override;
    void mnuUndo_Click();
    void mnuRejectChanges_Click();

    // The renaming dialogs' context.
    FileListStore& fileList() override { return m_store; }
    int applyScopeIndex() const override;
    void showStatus(const QString& text) override;

    // The renaming actions whose dialogs exist; the assistant calls them too.
    void mnuRename03_Click();
    void mnuRename04_Click();
    void mnuRename05_Click();
    void mnuRenameStructure_Click();
    void mnuHistory_Click();
    void mnuInfo_Click();
    void mnuEditMan_Click();

    // Opening files: the standard dialog (mode 1 files, 2 list files), the Power dialog,
    // and the queue the Power dialog fills.
    void mnuOpenFile_Click();
    void mnuOpenFromList_Click();
    void showOpenDialog(int mode);
    void openQueuedFiles(const QStringList& queue);
    void mnuOptions_Click();
    void mnuHelpContent_Click();
    void setExpertMode(bool on);

    // File intake: each runs busy, with "CancelAction" the only live control.
    void addFileToList(const QString& path);
    void openListFile(const QString& path);
    void lstFilesDetails_OLEDragDrop(const QMimeData* data);

    // Sorting by a list column (2 to 8, 21 the unsorted order) and the header cycle.
    void sortList(int column);
    void lstFilesDetails_ColumnClick(int column);
    void mnuViewSortingSorted_Click(int index);
    void mnuViewSortingUnsorted_Click();

    void mnuViewDetails_Click();
    void mnuViewDetailsIcons_Click();
    void mnuViewIcons_Click();
    void mnuViewIconSize_Click(int index);

    // The layout rules that Qt's layouts leave over: the minimum size and the list's place.
    void Form_Resize();
    void lstFilesDetails_Click();

protected:
    void formLoad() override;
    void formActivate() override;
    void formQueryUnload(bool& cancel) override;
    void formUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void hideDataColumns();
    int columnWidthTwips(int column) const;
    void setColumnWidthTwips(int column, int twips);
    void syncSelection();
    void markSortColumn(int column);
    // frmMain_settings.cpp
    void restoreToolbars();
    void restoreListSettings();
    void restoreWindowPlacement();
    void restoreOptions();
    void saveLayoutSettings();
    void saveViewSettings();
    void saveAlwaysSettings();
    // frmMain_commands.cpp
    void wireCommands();
    void wireViewCommands();
    void wireToolbarCommands();
    // frmMain_windows.cpp
    void wireWindowCommands();
    bool runMainToolbarWindow(const QString& key);
    void mainToolbarButtonClick(QAction* button);
    void mainToolbarDropDownClick(QAction* item);
    void leftToolbarButtonClick(const QString& key);
    void runDelList(const QString& tag);
    void runTakeChanges();
    void toggleToolbar(const QString& menuName, QToolBar* bar);
    void mnuViewPre_Click(int index);
    void copySelectedText(int what);
    RenameReport runRenameFiles(int row);
    bool askTakeChangesAtClosing(bool& cancel);
    void setDropDownToolTip(const QString& key, const QString& menuName);
    void showView(ListViewStyle view);
    // frmMain_open.cpp
    void wireOpenCommands();
    void chkAll_Click();
    void OpenDlg_FileChanged(const QString& fileName);
    // frmMain_texts.cpp
    void setColumnTexts();
    void setIconSizeEntries();
    QAction* iconSizeEntry(int index);
    QAction* sortEntry(int index);

    QString menuCaption(const QString& menuName) const override;
    QString applyScopeText() const override;

    // Enables a command unless the task that builds it has not arrived yet.
    void enableCommand(QObject* control, bool flag);
    QAction* action(const QString& name, int index = -1) const;
    QAction* button(QToolBar* bar, const QString& key) const;
    int selectedRow() const;
    void runIntake(const std::function<void()>& work);
    void showAddedCount();

    FileListStore m_store;
    FileListModel* m_model = nullptr;
    FileIntake m_intake;
    ListViewStyle m_view = ListViewStyle::Details;

    QStackedWidget* m_listStack = nullptr;
    QTableView* m_details = nullptr;
    QListView* m_icons = nullptr;
    QToolBar* m_btnBarMain = nullptr;
    QToolBar* m_btnbarScript = nullptr;
    QToolBar* m_btnBarLeft = nullptr;
    QComboBox* m_lstApplyTo = nullptr;
    QLabel* m_lblSelectedScript = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_scriptPanel = nullptr;
    QWidget* m_pctStatus = nullptr;
    std::array<QLabel*, 3> m_lbl1 {};
    std::array<QLabel*, 3> m_lbl2 {};
    QCheckBox* m_chkAll = nullptr;
    QCheckBox* m_chkSub = nullptr;
    QMenu* m_popup = nullptr;
    QMenu* m_iconSizeMenu = nullptr;
    QMenu* m_sortMenu = nullptr;

    int m_lngThumbSize = 0;
    int m_intIconSizeIndex = 0;
    int m_intLastSortColumn = 0;
    int m_lngLastClickedRow = -1;
    // The added-files count not yet shown in the status bar.
    int m_addedCount = 0;
    bool m_refreshing = false;
};

} // namespace kalvo
