/*
 * Carries the main window's state between the stored settings and the live window. The restore
 * methods read the settings and apply them to menu actions, toolbars, list, store and window; the
 * save methods read the same places back and hand the result of each setter to the SettingsSave
 * passed in. Nothing is cached here but the reference to the window, so the actions and controls
 * must exist before a method is called. Check marks and button tags are the live copy of several
 * settings: what they show at closing is what gets stored. Window geometry is stored in twips and
 * applied in pixels.
 */
#include "mainwindow/ui/MainWindowSettings.h"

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
#include "mainwindow/ui/frmMain.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Stored column widths are 16-bit numbers; a wider column is stored at the widest width
// such a number holds instead of wrapping round to a negative (hidden) width.
int storableWidth(int twips)
{
    // For example, 40000 twips are stored as 32767, where a plain 16-bit conversion would give
    // -25536. A negative width becomes 0.
    return std::clamp(twips, 0, int(std::numeric_limits<std::int16_t>::max()));
}

// A stored left or top edge is taken when the window keeps at least 1000 twips on the
// screen's near side and starts at least 500 twips before its far side; else 0.
int placedEdge(std::optional<int> stored, int extent, int screenExtent)
{
    // A stored -1 counts as no value, just like a missing one.
    if (!stored || *stored == -1)
        return 0;
    // With a window 6000 twips wide on a screen of 19200, edges from -5000 to 18699 are kept: at
    // -5000 the last 1000 twips still show. An edge of -5001 or 18700 gives 0.
    return *stored >= 1000 - extent && *stored < screenExtent - 500 ? *stored : 0;
}

} // namespace

MainWindowSettings::MainWindowSettings(frmMain& window)
    : m_window(window)
{ }

QAction* MainWindowSettings::action(const QString& name, int index) const
{
    return m_window.action(name, index);
}

QCheckBox* MainWindowSettings::openOption(const QString& name) const
{
    return m_window.controls().get<QCheckBox>(name);
}

QToolBar* MainWindowSettings::toolbar(const QString& name) const
{
    return m_window.controls().get<QToolBar>(name);
}

FileListView& MainWindowSettings::list() const
{
    return m_window.fileListView();
}

FileListStore& MainWindowSettings::store() const
{
    return m_window.store();
}

// The check mark is set first and the bar then follows it, since saveViewSettings() stores the
// mark and not the bar's visibility. setChecked() does not send triggered, so the bar is shown or
// hidden explicitly.
void MainWindowSettings::restoreToolbars()
{
    action(QStringLiteral("mnuShowBtnBarMain"))->setChecked(Settings::showMainToolbar());
    toolbar(QStringLiteral("BtnBarMain"))
        ->setVisible(action(QStringLiteral("mnuShowBtnBarMain"))->isChecked());
    action(QStringLiteral("mnuShowBtnBarScript"))->setChecked(Settings::showScriptToolbar());
    toolbar(QStringLiteral("btnbarScript"))
        ->setVisible(action(QStringLiteral("mnuShowBtnBarScript"))->isChecked());
}

void MainWindowSettings::restoreListSettings()
{
    // The same columns 1 to 8 that saveLayoutSettings() writes. A column with no stored width
    // keeps the one it has.
    for (int column = 1; column <= 8; ++column) {
        const std::optional<int> width = Settings::columnWidth(column);
        if (!width)
            continue;
        list().setColumnWidthTwips(column, *width);
        // Width 0 means a hidden column, so its menu entry loses its check mark. The entry's index
        // is one below the column's: column 4 has index 3, column 8 has index 7. Columns 1 to 3
        // are left out of this step.
        if (*width == 0 && column >= 4)
            action(QStringLiteral("mnuViewPre"), column - 1)->setChecked(false);
    }
    if (const auto key = Settings::previewSortKey())
        store().setSortKey(*key);
    // An order above 1 is dropped before the cast to the enum, and the store then keeps the order
    // it has.
    if (const auto order = Settings::previewSortOrder(); order && *order <= 1)
        store().setSortOrder(static_cast<SortOrder>(*order));
    // The view is switched through the window's own menu handlers, so a restored style takes the
    // same path as a menu click. With no stored style the view stays as it is.
    if (const auto style = Settings::previewStyle()) {
        switch (*style) {
        case Settings::ViewStyle::Details:
            m_window.mnuViewDetails_Click();
            break;
        case Settings::ViewStyle::DetailsIcons:
            m_window.mnuViewDetailsIcons_Click();
            break;
        case Settings::ViewStyle::Icons:
            m_window.mnuViewIcons_Click();
            break;
        }
    }
    action(QStringLiteral("mnuGridLines"))->setChecked(Settings::previewGridLines());
    list().setGridLines(Settings::previewGridLines());
}

// Uses the state numbers that saveLayoutSettings() writes: 0 normal, 1 minimized, 2 maximized.
// Only 2 is treated specially; a window closed while minimized opens as a normal one. Without a
// stored state, size and place are left alone.
void MainWindowSettings::restoreWindowPlacement()
{
    const std::optional<int> state = Settings::windowState();
    if (!state)
        return;
    if (*state == 2) {
        m_window.setWindowState(Qt::WindowMaximized);
        return;
    }
    m_window.setWindowState(Qt::WindowNoState);
    // Width and height are applied one by one, each keeping the other's present value, so either
    // may be missing. Both come before the edges, because placedEdge() needs the final size.
    if (const auto width = Settings::windowWidth())
        m_window.resize(twipsToPixels(*width), m_window.height());
    if (const auto height = Settings::windowHeight())
        m_window.resize(m_window.width(), twipsToPixels(*height));
    const QScreen* screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    const int left
        = placedEdge(Settings::windowLeft(), pixelsToTwips(m_window.width()), pixelsToTwips(area.width()));
    const int top
        = placedEdge(Settings::windowTop(), pixelsToTwips(m_window.height()), pixelsToTwips(area.height()));
    m_window.moveFrameTo(QPoint(twipsToPixels(left), twipsToPixels(top)));
}

void MainWindowSettings::restoreOptions()
{
    Settings::loadProgramOptions();
    const AppState& state = appState();
    // The history file is created empty when missing; a data folder that refuses it must
    // not stop the start-up (the rename run reports its own failure to write).
    if (!state.strDataPath.isEmpty()) {
        // Append mode creates a missing file and leaves the contents of an existing one untouched.
        QFile history(historyFilePath());
        if (history.open(QIODevice::Append))
            history.close();
    }
    m_window.setExpertMode();
    openOption(QStringLiteral("chkAll"))->setChecked(Settings::openAllFiles());
    openOption(QStringLiteral("chkSub"))->setChecked(Settings::openSubfolders());
    // The button's tag holds the chosen style in its last digit, which saveAlwaysSettings() reads
    // back. Any stored value other than 2 gives style 1.
    setControlTag(m_window.mainToolbarButton(QStringLiteral("OpenFile")),
        Settings::openDialogStyle() == 2 ? QStringLiteral("OpenFile2") : QStringLiteral("OpenFile1"));
    setControlTag(m_window.mainToolbarButton(QStringLiteral("TakeChanges")),
        Settings::renameStyle() == 2 ? QStringLiteral("TakeChanges2") : QStringLiteral("TakeChanges1"));
    action(QStringLiteral("mnuShowSplash"))->setChecked(Settings::showSplash());
}

// Shut-down steps that run before the closing questions: columns, view and placement.
void MainWindowSettings::saveLayoutSettings(SettingsSave& save)
{
    for (int column = 1; column <= 8; ++column)
        save.add(Settings::setColumnWidth(column, storableWidth(list().columnWidthTwips(column))));
    // If none of the three view actions is checked, no style is added to the save.
    if (action(QStringLiteral("mnuViewDetails"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::Details));
    else if (action(QStringLiteral("mnuViewDetailsIcons"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::DetailsIcons));
    else if (action(QStringLiteral("mnuViewIcons"))->isChecked())
        save.add(Settings::setPreviewStyle(Settings::ViewStyle::Icons));
    save.add(Settings::setPreviewGridLines(action(QStringLiteral("mnuGridLines"))->isChecked()));
    // Minimized is tested first because a window can be minimized and maximized at once; such a
    // window is stored as 1.
    const int state = m_window.isMinimized() ? 1 : (m_window.isMaximized() ? 2 : 0);
    save.add(Settings::setWindowState(state));
    // Only a normal window's geometry is stored; the size of a maximized one would otherwise be
    // taken for the normal size.
    if (state == 0) {
        const QPoint place = m_window.framePlace();
        save.add(Settings::setWindowGeometry(pixelsToTwips(place.x()), pixelsToTwips(place.y()),
            pixelsToTwips(m_window.width()), pixelsToTwips(m_window.height())));
    }
}

// Shut-down steps after the closing questions, stored only outside the start-up.
void MainWindowSettings::saveViewSettings(SettingsSave& save)
{
    save.add(Settings::setShowSplash(action(QStringLiteral("mnuShowSplash"))->isChecked()));
    save.add(Settings::setShowMainToolbar(action(QStringLiteral("mnuShowBtnBarMain"))->isChecked()));
    save.add(Settings::setShowScriptToolbar(action(QStringLiteral("mnuShowBtnBarScript"))->isChecked()));
    save.add(Settings::setPreviewSortKey(store().sortKey()));
    // Stored as a number, which restoreListSettings() casts back to the enum.
    save.add(Settings::setPreviewSortOrder(static_cast<int>(store().sortOrder())));
    save.add(Settings::setShowAssistant(action(QStringLiteral("mnuShowAssistant"))->isChecked()));
    save.add(Settings::setDialogBackColor(appState().lngDlgBackColor));
    save.add(Settings::setDialogForeColor(appState().lngDlgForeColor));
}

// Stored at every close, also one during the start-up.
void MainWindowSettings::saveAlwaysSettings(SettingsSave& save)
{
    const AppState& state = appState();
    save.add(Settings::setOpenAllFiles(openOption(QStringLiteral("chkAll"))->isChecked()));
    save.add(Settings::setOpenSubfolders(openOption(QStringLiteral("chkSub"))->isChecked()));
    const QString openTag = controlTag(m_window.mainToolbarButton(QStringLiteral("OpenFile")));
    // "OpenFile2" gives 2. A tag that is empty or ends in no digit gives 0, which restoreOptions()
    // turns into style 1.
    save.add(Settings::setOpenDialogStyle(openTag.right(1).toInt()));
    const QString takeTag = controlTag(m_window.mainToolbarButton(QStringLiteral("TakeChanges")));
    save.add(Settings::setRenameStyle(takeTag.right(1).toInt()));
    save.add(Settings::setExpertMode(state.boolExpertMode));
    save.add(Settings::setLoadExifDates(state.boolLoadEXIFDates));
    save.add(Settings::setCheckExistence(state.boolCheckExistence));
    save.add(Settings::setShowHiddenFiles(state.boolShowHiddenFiles));
}

} // namespace kalvo
