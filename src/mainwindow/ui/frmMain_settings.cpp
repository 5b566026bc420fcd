/*
 * Carries the main window's state from one run to the next: the restore methods turn stored
 * settings into widget states, menu check marks and sort fields of the row store, and the save
 * methods collect them again at shut-down. The menu actions' check marks link the two halves,
 * since toolbar visibility, view style and grid lines are stored from them. Each setter's result
 * goes to the caller's SettingsSave, and the saving is split in three because the parts run at
 * different moments of the closing. Window sizes and positions are stored in twips and converted
 * to pixels here.
 */
#include "mainwindow/ui/frmMain.h"

#include <limits>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include "app/AppState.h"
#include "app/settings_catalogue.h"
#include "app/settings_save.h"
#include "engine/rename_history.h"
#include "mainwindow/ui/FileListView.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Stored column widths are 16-bit numbers; a wider column is stored at the widest width
// such a number holds instead of wrapping round to a negative (hidden) width.
int storableWidth(int twips)
{
    // A width of 40000 twips is stored as 32767 and a negative one as 0.
    return std::clamp(twips, 0, int(std::numeric_limits<std::int16_t>::max()));
}

// A stored left or top edge is taken when the window keeps at least 1000 twips on the
// screen's near side and starts at least 500 twips before its far side; else 0.
int placedEdge(std::optional<int> stored, int extent, int screenExtent)
{
    // A stored -1 counts as no position. Without this test it would pass the range check below for
    // any window wider than 1000 twips.
    if (!stored || *stored == -1)
        return 0;
    // With a window 9000 twips wide on a screen of 19200, lefts from -8000 to 18699 are kept. At
    // -8000 the right edge still lies 1000 twips inside the screen.
    return *stored >= 1000 - extent && *stored < screenExtent - 500 ? *stored : 0;
}

} // namespace

void frmMain::restoreToolbars()
{
    action(QStringLiteral("mnuShowBtnBarMain"))->setChecked(Settings::showMainToolbar());
    // The visibility is read back from the check mark just set, so that menu entry and toolbar
    // agree from the start.
    m_btnBarMain->setVisible(action(QStringLiteral("mnuShowBtnBarMain"))->isChecked());
    action(QStringLiteral("mnuShowBtnBarScript"))->setChecked(Settings::showScriptToolbar());
    m_btnbarScript->setVisible(action(QStringLiteral("mnuShowBtnBarScript"))->isChecked());
}

void frmMain::restoreListSettings()
{
    for (int column = 1; column <= 8; ++column) {
        const std::optional<int> width = Settings::columnWidth(column);
        // A column without a stored width keeps the one it has, which differs from a stored 0.
        if (!width)
            continue;
        m_list->setColumnWidthTwips(column, *width);
        // Width 0 stands for a hidden column, so its menu entry loses the check mark. Entry
        // numbers run one behind column numbers: column 4 belongs to entry 3, column 8 to entry 7.
        if (*width == 0 && column >= 4)
            action(QStringLiteral("mnuViewPre"), column - 1)->setChecked(false);
    }
    if (const auto key = Settings::previewSortKey())
        m_store.setSortKey(*key);
    // An order above 1 is ignored before the cast, and the store keeps its current order.
    if (const auto order = Settings::previewSortOrder(); order && *order <= 1)
        m_store.setSortOrder(static_cast<SortOrder>(*order));
    if (const auto style = Settings::previewStyle()) {
        // The click handlers are called instead of setting check marks here, so a restored view
        // takes the same path as one chosen by the user. Without a stored style no handler runs.
        switch (*style) {
        case Settings::ViewStyle::Details:
            mnuViewDetails_Click();
            break;
        case Settings::ViewStyle::DetailsIcons:
            mnuViewDetailsIcons_Click();
            break;
        case Settings::ViewStyle::Icons:
            mnuViewIcons_Click();
            break;
        }
    }
    action(QStringLiteral("mnuGridLines"))->setChecked(Settings::previewGridLines());
    // Setting a check mark from code does not emit triggered(), so the list is told separately.
    m_list->setGridLines(Settings::previewGridLines());
}

void frmMain::restoreWindowPlacement()
{
    const std::optional<int> state = Settings::windowState();
    if (!state)
        return;
    // The codes are those written by saveLayoutSettings. Only 2 is restored as such; a stored 1,
    // from a window closed while minimized, continues below and opens as a normal window.
    if (*state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    // Width and height are restored independently, each keeping the other dimension as it is. Both
    // come before the position, because placedEdge needs the final window size.
    if (const auto width = Settings::windowWidth())
        resize(twipsToPixels(*width), height());
    if (const auto height = Settings::windowHeight())
        resize(width(), twipsToPixels(*height));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The fixed area stands in when no screen is reported, so the edge checks still have an extent
    // to work with.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    const int left = placedEdge(Settings::windowLeft(), pixelsToTwips(width()), pixelsToTwips(area.width()));
    const int top = placedEdge(Settings::windowTop(), pixelsToTwips(height()), pixelsToTwips(area.height()));
    move(twipsToPixels(left), twipsToPixels(top));
}

void frmMain::restoreOptions()
{
    Settings::loadProgramOptions();
    const AppState& state = appState();
    // The history file is created empty when missing; a data folder that refuses it must
    // not stop the start-up (the rename run reports its own failure to write).
    if (!state.strDataPath.isEmpty()) {
        QFile history(historyFilePath());
        // Append mode creates a missing file but leaves the lines of an existing one alone, where
        // plain write mode would empty it.
        if (history.open(QIODevice::Append))
            history.close();
    }
    setExpertMode();
    m_chkAll->setChecked(Settings::openAllFiles());
    m_chkSub->setChecked(Settings::openSubfolders());
    // The tag names the drop-down item chosen last. Style 2 selects the second item, any other
    // value the first. setDropDownToolTip later looks up the item's text by this tag.
    setControlTag(button(m_btnBarMain, QStringLiteral("OpenFile")),
        Settings::openDialogStyle() == 2 ? QStringLiteral("OpenFile2") : QStringLiteral("OpenFile1"));
    setControlTag(button(m_btnBarMain, QStringLiteral("TakeChanges")),
        Settings::renameStyle() == 2 ? QStringLiteral("TakeChanges2") : QStringLiteral("TakeChanges1"));
    action(QStringLiteral("mnuShowSplash"))->setChecked(Settings::showSplash());
}

// Shut-down steps that run before the closing questions: columns, view and placement.
void frmMain::saveLayoutSettings(SettingsSave& save)
{
    for (int column = 1; column <= 8; ++column)
        save.add(Settings::setColumnWidth(column, storableWidth(m_list->columnWidthTwips(column))));
    // With none of the three entries checked, the style stored earlier stays as it is.
    if (action(QStringLiteral("mnuViewDetails"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::Details));
    else if (action(QStringLiteral("mnuViewDetailsIcons"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::DetailsIcons));
    else if (action(QStringLiteral("mnuViewIcons"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::Icons));
    save.add(Settings::setPreviewGridLines(action(QStringLiteral("mnuGridLines"))->isChecked()));
    // Minimized is tested first because a window minimized from the maximized state can report
    // both.
    const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    save.add(Settings::setWindowState(state));
    // The geometry of a minimized or maximized window is not stored, so the last normal size and
    // position survive.
    if (state == 0) {
        save.add(Settings::setWindowGeometry(
            pixelsToTwips(x()), pixelsToTwips(y()), pixelsToTwips(width()), pixelsToTwips(height())));
    }
}

// Shut-down steps after the closing questions, stored only outside the start-up.
void frmMain::saveViewSettings(SettingsSave& save)
{
    save.add(Settings::setShowSplash(action(QStringLiteral("mnuShowSplash"))->isChecked()));
    // The check mark is read rather than isVisible(), which is false for a toolbar whenever the
    // window around it is hidden.
    save.add(Settings::setShowMainToolbar(action(QStringLiteral("mnuShowBtnBarMain"))->isChecked()));
    save.add(Settings::setShowScriptToolbar(action(QStringLiteral("mnuShowBtnBarScript"))->isChecked()));
    save.add(Settings::setPreviewSortKey(m_store.sortKey()));
    save.add(Settings::setPreviewSortOrder(static_cast<int>(m_store.sortOrder())));
    save.add(Settings::setShowAssistant(action(QStringLiteral("mnuShowAssistant"))->isChecked()));
    save.add(Settings::setDialogBackColor(appState().lngDlgBackColor));
    save.add(Settings::setDialogForeColor(appState().lngDlgForeColor));
}

// Stored at every close, also one during the start-up.
void frmMain::saveAlwaysSettings(SettingsSave& save)
{
    const AppState& state = appState();
    save.add(Settings::setOpenAllFiles(m_chkAll->isChecked()));
    save.add(Settings::setOpenSubfolders(m_chkSub->isChecked()));
    const QString openTag = controlTag(button(m_btnBarMain, QStringLiteral("OpenFile")));
    // The style number is the tag's last character: "OpenFile2" gives 2. This works as long as
    // item keys end in a single digit. A tag without one gives 0, which restoreOptions treats as
    // style 1.
    save.add(Settings::setOpenDialogStyle(openTag.right(1).toInt()));
    const QString takeTag = controlTag(button(m_btnBarMain, QStringLiteral("TakeChanges")));
    save.add(Settings::setRenameStyle(takeTag.right(1).toInt()));
    save.add(Settings::setExpertMode(state.boolExpertMode));
    save.add(Settings::setLoadExifDates(state.boolLoadEXIFDates));
    save.add(Settings::setCheckExistence(state.boolCheckExistence));
    save.add(Settings::setShowHiddenFiles(state.boolShowHiddenFiles));
}

} // namespace kalvo
