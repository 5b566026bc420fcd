/*
 * Builds the menu bar and the list's popup menu, and registers each entry by name so that the rest
 * of the window can find it. buildMenus runs one builder per menu; these go through addSubMenu and
 * addMenuItem, which create the entry, record it with addControl and, for items, attach a
 * shortcut. Entries carry their control names as captions at first, and no command is connected
 * here. At the end the menus that make no sense for an empty list are switched off.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kalvo {

namespace {

// Keyed by control name and built once, on the first call. The function keys follow the order of
// the rename menu, not the numbers in the names: mnuRename09 stands third and has Ctrl+F3,
// mnuRename03 stands fourth and has Ctrl+F4. The tenth entry breaks the row with F11. Moving an
// entry in buildRenameMenu therefore calls for a look at this table.
const QHash<QString, QKeySequence>& shortcuts()
{
    static const QHash<QString, QKeySequence> keys {
        {"mnuOpenFile", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mnuOpenFromList", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"mnuEnd", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"mnuRename01", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"mnuRename02", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {"mnuRename09", QKeySequence(Qt::CTRL | Qt::Key_F3)},
        {"mnuRename03", QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {"mnuRename04", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"mnuRename05", QKeySequence(Qt::CTRL | Qt::Key_F6)},
        {"mnuRename06", QKeySequence(Qt::CTRL | Qt::Key_F7)},
        {"mnuRename07", QKeySequence(Qt::CTRL | Qt::Key_F8)},
        {"mnuRename08", QKeySequence(Qt::CTRL | Qt::Key_F9)},
        {"mnuRename10", QKeySequence(Qt::CTRL | Qt::Key_F11)},
        {"mnuRenameStructure", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuEditMan", QKeySequence(Qt::CTRL | Qt::Key_M)},
    };
    return keys;
}

} // namespace

// An index of 0 or more marks one of several entries that share a name: "mnuViewPre" with 3 gets
// the caption "mnuViewPre(3)" and is found again by name and index. Below 0 the name stands alone.
// The menu is the parent and deletes the item.
QAction* frmMain::addMenuItem(QMenu* menu, const QString& name, int index)
{
    auto* item = new QAction(index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index), menu);
    menu->addAction(item);
    addControl(item, name, index);
    // The lookup ignores the index, so a name listed in the table should belong to a single item;
    // indexed entries would all receive the same keys, which Qt treats as ambiguous.
    if (const auto shortcut = shortcuts().constFind(name); shortcut != shortcuts().constEnd())
        item->setShortcut(*shortcut);
    return item;
}

// Without a parent menu the new one is appended to the menu bar. What gets registered is the QMenu
// and not its action, which is why action() and enableCommand() treat menus separately.
QMenu* frmMain::addSubMenu(QMenu* menu, const QString& name)
{
    QMenu* sub = menu ? menu->addMenu(name) : menuBar()->addMenu(name);
    addControl(sub, name);
    return sub;
}

QMenu* frmMain::buildFileMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuFile"));
    addMenuItem(menu, QStringLiteral("mnuOpenFile"));
    addMenuItem(menu, QStringLiteral("mnuOpenFromList"));
    QMenu* delList = addSubMenu(menu, QStringLiteral("mnuDelList"));
    // These five carry the number in the name itself, "mnuDelList1" to "mnuDelList5", and are
    // looked up without an index.
    for (int n = 1; n <= 5; ++n)
        addMenuItem(delList, QStringLiteral("mnuDelList%1").arg(n));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuOptions"));
    addMenuItem(menu, QStringLiteral("mnuUpdate"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuHistory"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuEnd"));
    return menu;
}

QMenu* frmMain::buildEditMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuEdit"));
    addMenuItem(menu, QStringLiteral("mnuUndo"));
    // Both ways of taking the changes hang below one submenu, so switching mnuTakeChanges switches
    // them together.
    QMenu* take = addSubMenu(menu, QStringLiteral("mnuTakeChanges"));
    addMenuItem(take, QStringLiteral("mnuTakeChanges1"));
    addMenuItem(take, QStringLiteral("mnuTakeChanges2"));
    addMenuItem(menu, QStringLiteral("mnuRejectChanges"));
    return menu;
}

QMenu* frmMain::buildViewMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuView"));
    QMenu* bars = addSubMenu(menu, QStringLiteral("mnuShowBtnBars"));
    addMenuItem(bars, QStringLiteral("mnuShowBtnBarMain"))->setCheckable(true);
    addMenuItem(bars, QStringLiteral("mnuShowBtnBarScript"))->setCheckable(true);
    menu->addSeparator();
    // No action group joins the three views here, so Qt does not clear the other two marks when
    // one is set.
    for (const char* name : {"mnuViewDetails", "mnuViewDetailsIcons", "mnuViewIcons"})
        addMenuItem(menu, QString::fromLatin1(name))->setCheckable(true);
    // The menu is kept in a member, and just its entry with index 1 is made here. The sort menu
    // below is handled alike, after its fixed unsorted entry.
    m_iconSizeMenu = addSubMenu(menu, QStringLiteral("mnuViewIconSizeMain"));
    addMenuItem(m_iconSizeMenu, QStringLiteral("mnuViewIconSize"), 1)->setCheckable(true);
    QMenu* columns = addSubMenu(menu, QStringLiteral("mnuViewPreview"));
    // The seven entries share a name and differ by index, 1 to 7. They start checked, so every one
    // counts as switched on until something changes it.
    for (int k = 1; k <= 7; ++k) {
        QAction* entry = addMenuItem(columns, QStringLiteral("mnuViewPre"), k);
        entry->setCheckable(true);
        entry->setChecked(true);
    }
    m_sortMenu = addSubMenu(menu, QStringLiteral("mnuViewSorting"));
    addMenuItem(m_sortMenu, QStringLiteral("mnuViewSortingUnsorted"))->setCheckable(true);
    addMenuItem(m_sortMenu, QStringLiteral("mnuViewSortingSorted"), 1)->setCheckable(true);
    addMenuItem(menu, QStringLiteral("mnuGridLines"))->setCheckable(true);
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuImgPreview"))->setCheckable(true);
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuShowSplash"))->setCheckable(true);
    return menu;
}

QMenu* frmMain::buildScriptMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuScript"));
    addMenuItem(menu, QStringLiteral("mnuStartRecordScript"));
    addMenuItem(menu, QStringLiteral("mnuStopRecordScript"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuStartRunScript"));
    // Hidden from the user but still registered, so it can be found by name like the visible
    // entries.
    addMenuItem(menu, QStringLiteral("mnuRunSelectedScript"))->setVisible(false);
    return menu;
}

QMenu* frmMain::buildRenameMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuRename"));
    // The order of this list is the order on screen, and the shortcuts are laid out to match it.
    for (const char* name : {"mnuRename01", "mnuRename02", "mnuRename09", "mnuRename03", "mnuRename04",
             "mnuRename05", "mnuRename06", "mnuRename07", "mnuRename08", "mnuRename10"})
        addMenuItem(menu, QString::fromLatin1(name));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuRenameStructure"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuNewNamesFromFile"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuEditMan"));
    return menu;
}

QMenu* frmMain::buildSpecialMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuSpecial"));
    for (const char* name : {"mnuFileList", "mnuMP3List", "mnuID3Data1", "mnuID3Data2", "mnuEXIFList"})
        addMenuItem(menu, QString::fromLatin1(name));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuCopyFiles"));
    addMenuItem(menu, QStringLiteral("mnuMoveFiles"));
    menu->addSeparator();
    // Being nested, the expert commands are also out of reach whenever mnuSpecial is disabled.
    QMenu* experts = addSubMenu(menu, QStringLiteral("mnuExperts"));
    for (const char* name : {"mnuFileAttributes", "mnuDeleteFiles1", "mnuDeleteFiles2"})
        addMenuItem(experts, QString::fromLatin1(name));
    return menu;
}

// The menu itself stays enabled with an empty list because mnuSyncFolders remains available;
// refreshPreview switches mnuFindDuplications on its own.
QMenu* frmMain::buildToolsMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuTools"));
    addMenuItem(menu, QStringLiteral("mnuSyncFolders"));
    addMenuItem(menu, QStringLiteral("mnuFindDuplications"));
    return menu;
}

QMenu* frmMain::buildHelpMenu()
{
    QMenu* menu = addSubMenu(nullptr, QStringLiteral("mnuHelp"));
    addMenuItem(menu, QStringLiteral("mnuShowAssistant"))->setCheckable(true);
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuHelpContent"));
    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("mnuInfo"));
    return menu;
}

// The list's popup menu lives outside the menu bar (the hidden menu of the design).
void frmMain::buildPopupMenu()
{
    // The window is the parent and deletes the menu. As it is not made through addSubMenu, it has
    // to be registered by hand; its items go through addMenuItem as usual.
    m_popup = new QMenu(this);
    addControl(m_popup, QStringLiteral("mnuPopup1"));
    addMenuItem(m_popup, QStringLiteral("btnBarLeftEditMan"));
    addMenuItem(m_popup, QStringLiteral("btnBarLeftDel1File"));
    m_popup->addSeparator();
    for (const char* name : {"mnuCopyName1", "mnuCopyName2", "mnuCopyLink"})
        addMenuItem(m_popup, QString::fromLatin1(name));
    m_popup->addSeparator();
    addMenuItem(m_popup, QStringLiteral("mnuID3Data"));
    addMenuItem(m_popup, QStringLiteral("btnBarLeftProperties"));
}

// Each call appends to the menu bar, so the order here is the order from left to right. The
// disabling has to come last, since it finds the menus by name and a name not yet registered would
// be passed over silently. mnuStopRecordScript is in that list for another reason: nothing is
// being recorded yet, and refreshPreview does not touch it.
void frmMain::buildMenus()
{
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildScriptMenu();
    buildRenameMenu();
    buildSpecialMenu();
    buildToolsMenu();
    buildHelpMenu();
    buildPopupMenu();
    // The menus that need rows start disabled; the preview refresh enables them.
    for (const char* name : {"mnuDelList", "mnuEdit", "mnuUndo", "mnuTakeChanges", "mnuRejectChanges",
             "mnuScript", "mnuRename", "mnuSpecial", "mnuStopRecordScript"})
        enableCommand(controls().find(QString::fromLatin1(name)), false);
}

} // namespace kalvo
