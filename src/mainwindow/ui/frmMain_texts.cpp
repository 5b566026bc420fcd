/*
 * Puts the texts of the interface language on the main window and is built to run again, since
 * menu entries are looked up by name and index and created only when missing. setLngalt leads: it
 * sets the number format first, then has the column headers, sort entries and icon sizes filled
 * in, and ends with captions, tool tips and the status line. Several texts are composed from those
 * of other actions, so their sources must already carry the right language when it runs.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include "app/AppState.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/settings_catalogue.h"
#include "app/ui/control_helpers.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/RowPanel.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

QString mainText(const QString& key)
{
    return getLngText(QStringLiteral("frmMain"), key);
}

QString columnHeader(int column)
{
    // Columns count from 1 and the text keys from 0, so column 1 reads "lstColHead00" and column 8
    // "lstColHead07".
    return mainText(QStringLiteral("lstColHead0") + QString::number(column - 1));
}

// The largest thumbnail size a language file can offer.
constexpr int MaxIconSize = 1000;

} // namespace

QAction* frmMain::sortEntry(int index)
{
    // A null result tells setColumnTexts that the entry has still to be created.
    return action(QStringLiteral("mnuViewSortingSorted"), index);
}

QAction* frmMain::iconSizeEntry(int index)
{
    return action(QStringLiteral("mnuViewIconSize"), index);
}

// Column headers, the column menu and the sort menu built from them, and the captions of
// the panel under the list.
void frmMain::setColumnTexts()
{
    for (int k = 1; k <= ListColumnCount; ++k) {
        // Header sections of a Qt model count from 0, hence k - 1.
        m_model->setHeaderData(k - 1, Qt::Horizontal, columnHeader(k));
        if (k > 7)
            continue;
        // Entry k stands for column k + 1, so column 1 has no entry and the seventh entry names
        // column 8. The caption is set before the sort entries, which copy it below.
        QAction* column = action(QStringLiteral("mnuViewPre"), k);
        column->setEnabled(true);
        column->setText(columnHeader(k + 1));
        for (int half = 0; half < 2; ++half) {
            // Each column gets two neighbouring entries, ascending on the odd index and descending
            // on the even one: k = 1 gives 1 and 2, k = 7 gives 13 and 14.
            const int index = 2 * k - 1 + half;
            QAction* entry = sortEntry(index);
            // The connection is made only with a new entry. Connecting again on a later run would
            // handle one click twice.
            if (!entry) {
                entry = addMenuItem(m_sortMenu, QStringLiteral("mnuViewSortingSorted"), index);
                entry->setCheckable(true);
                connect(
                    entry, &QAction::triggered, this, [this, index] { mnuViewSortingSorted_Click(index); });
            }
            entry->setText(column->text() + u' '
                + mainText(
                    half == 0 ? QStringLiteral("mnuViewSortingAsc") : QStringLiteral("mnuViewSortingDesc")));
        }
        // Columns 2 to 4 supply the three panel captions. Entry k - 1 belongs to the same column k
        // and was enabled in the round before, so entries 1 to 3 end up disabled.
        if (k >= 2 && k <= 4) {
            m_rowPanel->setCaption(k - 2, columnHeader(k));
            action(QStringLiteral("mnuViewPre"), k - 1)->setEnabled(false);
        }
    }
}

// One size entry per size the language file offers; the stored size becomes active, else
// the first one.
void frmMain::setIconSizeEntries()
{
    const std::optional<int> stored = Settings::previewImageSize();
    int m = 1;
    // Here n is the size being tried and m the menu position of the next size found. If texts
    // exist for 50 and 100 alone, entry 1 gets the tag "50" and entry 2 the tag "100"; sizes with
    // an empty caption use up no position.
    for (int n = 1; n <= MaxIconSize; ++n) {
        const QString caption = mainText(QStringLiteral("mnuViewIconSize") + QString::number(n));
        if (caption.isEmpty())
            continue;
        QAction* entry = iconSizeEntry(m);
        if (!entry) {
            entry = addMenuItem(m_iconSizeMenu, QStringLiteral("mnuViewIconSize"), m);
            entry->setCheckable(true);
            connect(entry, &QAction::triggered, this, [this, m] { mnuViewIconSize_Click(m); });
        }
        entry->setText(caption);
        setControlTag(entry, QString::number(n));
        entry->setChecked(false);
        if (stored && *stored == n) {
            // When the stored size is already the active one, restoring its check mark is enough
            // and the click handler is not run again.
            if (m == m_intIconSizeIndex)
                entry->setChecked(true);
            else
                mnuViewIconSize_Click(m);
        }
        ++m;
    }
    // An icon size of 0 means that none has been chosen so far. m has moved past the last entry,
    // so m > 1 says that at least one exists.
    if (m_list->iconSize() == 0 && m > 1)
        mnuViewIconSize_Click(1);
}

void frmMain::setDropDownToolTip(const QString& key, const QString& menuName)
{
    // The key must name a main toolbar button with a drop-down menu, as both are used without a
    // test.
    QAction* dropDown = button(m_btnBarMain, key);
    QString itemText;
    for (const QAction* item : dropDown->menu()->actions()) {
        // The tag holds the key of the chosen item. If no item matches, the brackets in the tool
        // tip stay empty.
        if (item->property("key").toString() == controlTag(dropDown))
            itemText = item->text();
    }
    dropDown->setToolTip(withoutAccessKeys(menuCaption(menuName) + QStringLiteral(" [") + itemText + u']'));
}

void frmMain::setLngalt()
{
    // Sizes here and in the dialogs are written as the interface language writes numbers.
    QLocale::setDefault(interfaceLocale());
    // A default-constructed QLocale copies the default set just above, so these two lines must
    // keep their order.
    m_store.setNumberLocale(QLocale());
    setColumnTexts();
    setIconSizeEntries();
    m_lblSelectedScript->setText(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat05")));
    // These two entries borrow the caption of another action, which must have its text by now.
    action(QStringLiteral("mnuEditMan"))->setText(action(QStringLiteral("btnBarLeftEditMan"))->text());
    action(QStringLiteral("mnuID3Data1"))->setText(action(QStringLiteral("mnuID3Data"))->text());

    m_lstApplyTo->setToolTip(getLngText(QStringLiteral("FrmULCASE"), QStringLiteral("Frameapply")));
    // The apply scope list shows the captions of three menus, without their access key marks.
    QStringList scopes;
    for (const char* name : {"mnuDelList1", "mnuDelList2", "mnuDelList3"})
        scopes.append(withoutAccessKeys(menuCaption(QString::fromLatin1(name))));
    fillList(m_lstApplyTo, scopes.join(u'|'), 1);

    // The key "DelList" exists on the left and on the main toolbar; the bar passed in decides
    // which button is meant.
    button(m_btnBarLeft, QStringLiteral("DelList"))
        ->setToolTip(withoutAccessKeys(action(QStringLiteral("btnBarLeftDel1File"))->text()));
    button(m_btnBarLeft, QStringLiteral("Properties"))
        ->setToolTip(withoutAccessKeys(action(QStringLiteral("btnBarLeftProperties"))->text()));
    setDropDownToolTip(QStringLiteral("OpenFile"), QStringLiteral("mnuOpenFile"));
    setDropDownToolTip(QStringLiteral("DelList"), QStringLiteral("mnuDelList"));
    setDropDownToolTip(QStringLiteral("TakeChanges"), QStringLiteral("mnuTakeChanges"));
    button(m_btnBarMain, QStringLiteral("Rename99"))
        ->setToolTip(withoutAccessKeys(menuCaption(QStringLiteral("mnuRenameStructure"))));
    setProperty("strAllFilesText", getLngText(QStringLiteral("FrmOpen"), QStringLiteral("AllFiles")));
    // The help file's name is a language text, so it can differ by language. No separator is added
    // between the two parts.
    setProperty(
        "helpFile", appState().strAppPath + getLngText(QStringLiteral("Main"), QStringLiteral("hlpfile")));
    showStatus(fillPlaceholders(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat01")),
        m_store.rowCount(), m_store.lngDirCount(), m_store.lngChanged()));
}

} // namespace kalvo
