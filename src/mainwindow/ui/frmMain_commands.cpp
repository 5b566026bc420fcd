/*
 * Links the window's menu entries and toolbar buttons to the work on the file list: renaming,
 * removing rows, taking changes, copying names and switching the view. A drop-down button keeps
 * its last choice in its control tag: an item click writes the tag and then acts like a press of
 * the button, and the menu entries for DelList and TakeChanges write the same tag. The removal and
 * change commands get hooks that lead back to runRenameFiles, which holds a busy scope while the
 * run yields. Their result says whether the preview has to be refreshed. Toolbar presses are
 * dropped while isBusy holds, apart from CancelAction.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "engine/rename_run.h"
#include "engine/ui/frmNotRenamed.h"
#include "mainwindow/list_removal.h"
#include "mainwindow/ui/AssistantLink.h"
#include "mainwindow/ui/FileAdder.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/shell_services.h"
#include "platform/units.h"

namespace kalvo {

namespace {

QString messages(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

// The drop-down button an item belongs to, by the item's key in text order.
QString parentKeyOf(const QString& itemKey)
{
    for (const char* parent : {"OpenFile", "DelList", "TakeChanges"}) {
        const QString key = QString::fromLatin1(parent);
        // The comparison is by text, not by number: "DelList3" lies between "DelList1" and
        // "DelList9" and gives "DelList", while the bare "DelList" sorts before "DelList1" and
        // gives no parent.
        if (itemKey >= key + u'1' && itemKey <= key + u'9')
            return key;
    }
    return {};
}

} // namespace

// Since showNotRenamed may take rows out of the list before this returns, a row number taken
// before the call may not fit the list afterwards.
RenameReport frmMain::runRenameFiles(int row)
{
    RenameReport report;
    {
        // The run yields to the window system; meanwhile no command, close or second run
        // may reach the list it works on.
        BusyScope busy;
        // A rename service that has been set replaces the built-in run altogether. It gets no
        // hooks, so the yielding and the status count below belong to the built-in run.
        if (mainWindowServices().renameFiles) {
            report = mainWindowServices().renameFiles(m_store, row);
        } else {
            RenameHooks hooks;
            hooks.yieldToEvents = [] { yieldToWindowSystem(); };
            hooks.showRenamedCount = [this](int count) {
                showStatus(QString::number(count) + u' ' + messages(QStringLiteral("MsgStat03")));
            };
            report = renameFiles(m_store, row, hooks);
        }
    }
    // Shown once the busy scope has ended, so that the window takes input; it may take the
    // renamed rows out of the list.
    showNotRenamed(m_store, report, this);
    return report;
}

// The take-changes question of the shut-down. Only its Yes renames, in place, whatever the
// take-changes mode.
bool frmMain::askTakeChangesAtClosing(bool& cancel)
{
    // Without changed names nothing is asked and cancel keeps the value the caller gave it, so the
    // caller has to set it beforehand.
    if (m_store.lngChanged() <= 0)
        return false;
    PromptRequest request;
    request.text = messages(QStringLiteral("MsgText03"));
    request.title = messages(QStringLiteral("MsgCap03"));
    request.buttons = PromptButtons::YesNoCancel;
    request.icon = PromptIcon::Question;
    // An answer given by default thus renames nothing and sets cancel.
    request.defaultAnswer = PromptAnswer::Cancel;
    const PromptAnswer answer = prompts().ask(request);
    if (answer == PromptAnswer::Cancel)
        cancel = true;
    else if (answer == PromptAnswer::Yes)
        runRenameFiles(AllRows);
    // No and Cancel both return false; the caller tells them apart by cancel, which is set for
    // Cancel alone.
    return answer == PromptAnswer::Yes;
}

// The tag, such as "DelList3", picks the removal mode through delListMode. It comes in as an
// argument, whereas runTakeChanges reads its tag from the button itself.
void frmMain::runDelList(const QString& tag)
{
    ListCommandHooks hooks;
    // A removal that has to rename first goes through runRenameFiles too, and so gets the same
    // busy scope and the same report of names that failed.
    hooks.renameFiles = [this](int row) { return runRenameFiles(row); };
    hooks.messageText = [](const QString& key) { return messages(key); };
    setDropDownToolTip(QStringLiteral("DelList"), QStringLiteral("mnuDelList"));
    if (delList(m_store, delListMode(tag), hooks).refreshDue)
        refreshPreview();
}

// The mode comes from the tag of the TakeChanges button, so a caller that wants a certain mode has
// to set that tag before the call.
void frmMain::runTakeChanges()
{
    QAction* take = button(m_btnBarMain, QStringLiteral("TakeChanges"));
    setDropDownToolTip(QStringLiteral("TakeChanges"), QStringLiteral("mnuTakeChanges"));
    const TakeChangesMode mode = takeChangesMode(controlTag(take));
    if (mode == TakeChangesMode::Copy)
        runSelAction(QStringLiteral("frmSelAction"));
    // The copy mode leaves here as well, its work having been handed to runSelAction; what follows
    // is for renaming in place.
    if (mode != TakeChangesMode::InPlace)
        return;
    ListCommandHooks hooks;
    hooks.renameFiles = [this](int row) { return runRenameFiles(row); };
    hooks.messageText = [](const QString& key) { return messages(key); };
    if (takeChanges(m_store, hooks).refreshDue)
        refreshPreview();
}

// Dispatches on the "key" property of the pressed action. Keys that match no list command go on to
// runMainToolbarWindow. The test for a busy window comes first, so a dropped press does not even
// hide the data columns.
void frmMain::mainToolbarButtonClick(QAction* pressed)
{
    if (isBusy())
        return;
    m_list->hideDataColumns();
    const QString key = pressed->property("key").toString();
    if (key == u"DelList")
        runDelList(controlTag(pressed));
    else if (key == u"TakeChanges")
        runTakeChanges();
    else if (key == u"RejectChanges")
        mnuRejectChanges_Click();
    else if (key == u"Undo")
        mnuUndo_Click();
    else
        runMainToolbarWindow(key);
}

// A choice in a drop-down becomes the button's new default. Choosing "TakeChanges2" finds the
// parent "TakeChanges", stores "TakeChanges2" as its tag and runs the button, so a later plain
// press repeats that choice.
void frmMain::mainToolbarDropDownClick(QAction* item)
{
    if (isBusy())
        return;
    const QString itemKey = item->property("key").toString();
    const QString parentKey = parentKeyOf(itemKey);
    // An item whose key belongs to none of the three drop-down buttons does nothing.
    if (parentKey.isEmpty())
        return;
    QAction* parent = button(m_btnBarMain, parentKey);
    // The tag has to be in place before the press is replayed, because the handlers take their
    // mode from it.
    setControlTag(parent, itemKey);
    mainToolbarButtonClick(parent);
}

void frmMain::leftToolbarButtonClick(const QString& key)
{
    const int row = m_list->selectedRow();
    // Tested ahead of isBusy, because cancelling has to get through while work is running. The
    // other keys are dropped then, and without a selected row, when row is negative, they do
    // nothing.
    if (key == u"CancelAction") {
        m_adder->cancel();
    } else if (isBusy()) {
        return;
    } else if (key == u"DelList" && row >= 0) {
        ListCommandHooks hooks;
        hooks.renameFiles = [this](int index) { return runRenameFiles(index); };
        hooks.messageText = [](const QString& text) { return messages(text); };
        if (removeOneRow(m_store, row, hooks).refreshDue)
            refreshPreview();
    } else if (key == u"EditMan" && row >= 0) {
        mnuEditMan_Click();
    } else if (key == u"Properties" && row >= 0) {
        showPropertiesDialog(m_store.row(row).key(), this);
    }
}

void frmMain::toggleToolbar(const QString& menuName, QToolBar* bar)
{
    // The check mark has already flipped when the triggered signal arrives, so it holds the wanted
    // state and not the one before the click.
    bar->setVisible(action(menuName)->isChecked());
    Form_Resize();
}

void frmMain::copySelectedText(int what)
{
    const int row = m_list->selectedRow();
    // Leaves before the clipboard is touched, so its content survives when no row is selected.
    if (row < 0)
        return;
    const FileRow& shown = m_store.row(row);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // 1 copies the current name and 2 the new name; any other value, such as the 3 of mnuCopyLink,
    // copies the row's key.
    clipboard->setText(what == 1 ? shown.currentName() : what == 2 ? shown.newName() : shown.key());
}

void frmMain::showView(ListViewStyle view)
{
    // All three marks are set from the one style, so a click on the entry already in use, which
    // has just unchecked it, gets its mark back. setChecked does not emit triggered, so the
    // handlers are not called again.
    action(QStringLiteral("mnuViewDetails"))->setChecked(view == ListViewStyle::Details);
    action(QStringLiteral("mnuViewDetailsIcons"))->setChecked(view == ListViewStyle::DetailsIcons);
    action(QStringLiteral("mnuViewIcons"))->setChecked(view == ListViewStyle::Icons);
    m_list->setViewStyle(view);
    // An empty list gets no thumbnails from the refresh, but its first column still follows
    // the view.
    if (m_store.isEmpty())
        m_list->loadThumbnails();
    refreshPreview();
}

void frmMain::mnuViewDetails_Click()
{
    showView(ListViewStyle::Details);
}

void frmMain::mnuViewDetailsIcons_Click()
{
    showView(ListViewStyle::DetailsIcons);
}

void frmMain::mnuViewIcons_Click()
{
    showView(ListViewStyle::Icons);
}

void frmMain::mnuViewIconSize_Click(int index)
{
    // An index of -1 stands for the first size.
    if (index == -1)
        index = 1;
    QAction* chosen = iconSizeEntry(index);
    if (!chosen)
        return;
    // Clicking the size in use has unchecked its entry; the mark is put back, and the icons are
    // neither resized nor refreshed.
    if (index == m_intIconSizeIndex) {
        chosen->setChecked(true);
        return;
    }
    // Keeps the entries exclusive: the chosen one is checked and the others lose their mark.
    for (int i : controls().indices(QStringLiteral("mnuViewIconSize")))
        iconSizeEntry(i)->setChecked(i == index);
    // The entry's control tag holds the edge length. toInt gives 0 for a tag that is no number,
    // and such a value is not written to the settings below.
    const int edge = controlTag(chosen).toInt();
    m_list->setIconSize(edge);
    refreshPreview();
    m_intIconSizeIndex = index;
    // Remembered in passing, not worth a message for a menu choice; a settings file that
    // refuses writes is told when the window closes.
    if (edge > 0)
        (void)Settings::setPreviewImageSize(edge);
}

// A shown column gets the fixed width of its kind, not the width it had before.
void frmMain::mnuViewPre_Click(int index)
{
    QAction* entry = action(QStringLiteral("mnuViewPre"), index);
    // Entry k governs column k + 1, and width 0 hides the column. Checking entry 3 gives column 4
    // a width of 1800 twips, checking entry 7 gives column 8 a width of 1400.
    m_list->setColumnWidthTwips(index + 1, entry->isChecked() ? (index == 7 ? 1400 : 1800) : 0);
}

void frmMain::wireViewCommands()
{
    // An index of -1 is passed for an entry that stands alone, 1 and up for a member of a numbered
    // group.
    auto on = [this](const QString& name, int index, auto handler) {
        connect(action(name, index), &QAction::triggered, this, handler);
    };
    on(QStringLiteral("mnuViewDetails"), -1, [this] { mnuViewDetails_Click(); });
    on(QStringLiteral("mnuViewDetailsIcons"), -1, [this] { mnuViewDetailsIcons_Click(); });
    on(QStringLiteral("mnuViewIcons"), -1, [this] { mnuViewIcons_Click(); });
    on(QStringLiteral("mnuViewIconSize"), 1, [this] { mnuViewIconSize_Click(1); });
    on(QStringLiteral("mnuViewSortingSorted"), 1, [this] { mnuViewSortingSorted_Click(1); });
    on(QStringLiteral("mnuViewSortingUnsorted"), -1, [this] { mnuViewSortingUnsorted_Click(); });
    for (int k = 1; k <= 7; ++k)
        on(QStringLiteral("mnuViewPre"), k, [this, k] { mnuViewPre_Click(k); });
    on(QStringLiteral("mnuGridLines"), -1, [this] { mnuGridLines_Click(); });
    // The menu entry has flipped its check mark already.
    on(QStringLiteral("mnuImgPreview"), -1, [this] { showImagePreview(); });
    // The menu entry has flipped its check mark already.
    on(QStringLiteral("mnuShowAssistant"), -1, [this] { m_assistant->show(); });
    on(QStringLiteral("mnuShowBtnBarMain"), -1,
        [this] { toggleToolbar(QStringLiteral("mnuShowBtnBarMain"), m_btnBarMain); });
    on(QStringLiteral("mnuShowBtnBarScript"), -1,
        [this] { toggleToolbar(QStringLiteral("mnuShowBtnBarScript"), m_btnbarScript); });
}

void frmMain::wireToolbarCommands()
{
    for (QAction* pressed : m_btnBarMain->actions()) {
        // An action without a key gives mainToolbarButtonClick nothing to dispatch on and stays
        // unconnected.
        if (pressed->property("key").toString().isEmpty())
            continue;
        connect(pressed, &QAction::triggered, this, [this, pressed] { mainToolbarButtonClick(pressed); });
        if (pressed->menu()) {
            for (QAction* item : pressed->menu()->actions())
                connect(item, &QAction::triggered, this, [this, item] { mainToolbarDropDownClick(item); });
            // With this popup mode the button face still triggers the action while the arrow opens
            // the menu. With an instant popup a press would open the menu and not repeat the last
            // choice.
            if (auto* tool = qobject_cast<QToolButton*>(m_btnBarMain->widgetForAction(pressed)))
                tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    for (QAction* pressed : m_btnBarLeft->actions()) {
        // The key is copied at wiring time, so changing the property later has no effect here; the
        // main toolbar reads its key at the press.
        const QString key = pressed->property("key").toString();
        connect(pressed, &QAction::triggered, this, [this, key] { leftToolbarButtonClick(key); });
    }
}

// Meant to run once, after the menus and toolbars exist: the actions are looked up here, and a
// second call would connect the handlers again, so that one click ran them twice.
void frmMain::wireCommands()
{
    // A command that arrives while a loop yields is dropped; the busy helper already keeps
    // input away, this also covers commands triggered from code.
    auto on = [this](const QString& name, auto handler) {
        connect(action(name), &QAction::triggered, this, [this, handler] {
            if (!isBusy())
                handler();
        });
    };
    on(QStringLiteral("mnuUndo"), [this] { mnuUndo_Click(); });
    on(QStringLiteral("mnuRejectChanges"), [this] { mnuRejectChanges_Click(); });
    on(QStringLiteral("mnuEnd"), [this] { close(); });
    for (int n = 1; n <= 5; ++n) {
        const QString tag = QStringLiteral("DelList%1").arg(n);
        on(QStringLiteral("mnuDelList%1").arg(n), [this, tag] {
            // The entry writes the tag its toolbar counterpart would, "DelList3" for n = 3, so the
            // button then repeats what was chosen in the menu.
            setControlTag(button(m_btnBarMain, QStringLiteral("DelList")), tag);
            runDelList(tag);
        });
    }
    on(QStringLiteral("mnuTakeChanges1"), [this] {
        // Has to come before runTakeChanges, which reads its mode from this tag.
        setControlTag(button(m_btnBarMain, QStringLiteral("TakeChanges")), QStringLiteral("TakeChanges1"));
        runTakeChanges();
    });
    on(QStringLiteral("mnuTakeChanges2"), [this] {
        setControlTag(button(m_btnBarMain, QStringLiteral("TakeChanges")), QStringLiteral("TakeChanges2"));
        runTakeChanges();
    });
    // Menu entries for a single row pass the key of the matching left toolbar button, so both ways
    // share the test for a selected row.
    on(QStringLiteral("btnBarLeftDel1File"), [this] { leftToolbarButtonClick(QStringLiteral("DelList")); });
    on(QStringLiteral("btnBarLeftProperties"),
        [this] { leftToolbarButtonClick(QStringLiteral("Properties")); });
    on(QStringLiteral("mnuCopyName1"), [this] { copySelectedText(1); });
    on(QStringLiteral("mnuCopyName2"), [this] { copySelectedText(2); });
    on(QStringLiteral("mnuCopyLink"), [this] { copySelectedText(3); });
    wireViewCommands();
    wireToolbarCommands();
    wireWindowCommands();
    wireFileCommands();
    wireOpenCommands();
    wireScriptCommands();
}

} // namespace kalvo
