/*
 * Builds the file list, the panel under it and some hidden controls, and answers what the user
 * does with the rows. A selection flows from the view to the row panel, then to the image preview
 * and at last to the row commands, which follow what the panel shows. Sorting by column header or
 * by menu first puts the direction into the store and then calls sortList, which marks the column
 * and sorts the store. That order matters, because the marks are drawn from the direction the
 * store holds.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTableView>
#include <QToolBar>

#include "app/ui/control_helpers.h"
#include "core/name_split.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/RowPanel.h"
#include "mainwindow/ui/frmPreview.h"

namespace kalvo {

// The list's own handling (thumbnails, dragging, the in-place edit) is the view's; what the
// user does with the rows comes here through its signals.
void frmMain::buildList()
{
    // The model is dereferenced here, so it has to exist before the list is built.
    m_list = new FileListView(*m_model, this);
    addControl(m_list->details(), QStringLiteral("lstFilesDetails"));
    m_list->setPopupMenu(m_popup);
    // The handler asks the view for the selected row itself instead of taking one from the signal,
    // so it can also be called without a click.
    connect(m_list, &FileListView::rowClicked, this, [this] { lstFilesDetails_Click(); });
    connect(m_list, &FileListView::newNameEdited, this, &frmMain::lstFilesDetails_AfterLabelEdit);
    connect(m_list, &FileListView::rowMoved, this, &frmMain::lstFilesDetails_DragDrop);
    connect(m_list, &FileListView::iconsMoved, this, &frmMain::reorderIconsByPosition);
    connect(m_list, &FileListView::columnClicked, this, &frmMain::lstFilesDetails_ColumnClick);
}

void frmMain::buildBottomPanel()
{
    // The toolbar comes first because the row panel is handed m_btnBarLeft.
    buildLeftToolbar();
    m_rowPanel = new RowPanel(*this, m_btnBarLeft, this);
}

// Hidden controls that other windows and the open procedures use.
void frmMain::buildHiddenControls()
{
    auto* frame = new QWidget(this);
    addControl(frame, QStringLiteral("FrameOpenDialog"));
    // Hidden explicitly, since Qt would otherwise show the frame and its check boxes together with
    // the window.
    frame->hide();
    m_chkAll = addControl(new QCheckBox(frame), QStringLiteral("chkAll"));
    setControlTag(m_chkAll, QStringLiteral("chkAllFiles|FrmOpen"));
    m_chkSub = addControl(new QCheckBox(frame), QStringLiteral("chkSub"));
    setControlTag(m_chkSub, QStringLiteral("chkSubFolders|FrmOpen"));
    m_chkSub->setEnabled(false);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(m_chkAll);
    frameLayout->addWidget(m_chkSub);
    frameLayout->addStretch(1);
    auto* lstOpen = addControl(new QListWidget(this), QStringLiteral("lstOpen"));
    lstOpen->hide();
    auto* lstDir = addControl(new QListWidget(this), QStringLiteral("OpenDlglstDir"));
    lstDir->hide();
}

int frmMain::currentRow() const
{
    return m_list->currentRow();
}

// The panel under the list shows the selected row, whatever called: a click, a key, a
// refresh. A row shown for the first time goes to the image preview as well.
void frmMain::lstFilesDetails_Click()
{
    m_list->hideDataColumns();
    // An empty store counts as no selection, whatever the view reports; the panel then gets a null
    // row.
    const int row = m_store.isEmpty() ? -1 : m_list->selectedRow();
    m_rowPanel->showRow(row >= 0 ? &m_store.row(row) : nullptr);
    if (row >= 0) {
        const FileRow& shown = m_store.row(row);
        // Comparing with the key shown last keeps a refresh of the same row from loading its
        // picture again.
        if (shown.key() != m_list->shownKey() && action(QStringLiteral("mnuImgPreview"))->isChecked()) {
            if (auto* preview = FormLoader::loaded<frmPreview>())
                preview->loadPreviewImage(shown.key());
        }
        // The key is kept even when the preview is off, so a later call for the same row loads
        // nothing here.
        m_list->setShownKey(shown.key());
    }
    // Has to follow showRow, because the buttons are set from what the panel shows now.
    updateRowButtons();
}

// The three row buttons and the row commands follow the panel's folder label.
void frmMain::updateRowButtons()
{
    const bool rowShown = m_rowPanel->isRowShown();
    for (const char* key : {"EditMan", "DelList", "Properties"})
        enableCommand(button(m_btnBarLeft, QString::fromLatin1(key)), rowShown);
    for (const char* name : {"btnBarLeftEditMan", "btnBarLeftDel1File", "btnBarLeftProperties",
             "mnuCopyName1", "mnuCopyName2", "mnuCopyLink"})
        enableCommand(action(QString::fromLatin1(name)), rowShown);
    // The tag editor opens from a row only for an MP3 file.
    const int row = rowShown && !m_store.isEmpty() ? m_list->selectedRow() : -1;
    // The extension is compared with its dot and in lower case, so "Song.MP3" counts as well.
    const bool mp3Row = row >= 0 && getExtension(m_store.row(row).key(), WithDot::Yes).toLower() == u".mp3";
    for (const char* name : {"mnuID3Data", "mnuID3Data1"})
        enableCommand(action(QString::fromLatin1(name)), mp3Row);
}

void frmMain::markSortColumn(int column)
{
    const int order = static_cast<int>(m_store.sortOrder());
    bool anyChecked = false;
    for (int i = 2; i <= 8; ++i) {
        // Column i owns two menu entries, 2i - 3 for ascending and 2i - 2 for descending: column 2
        // has 1 and 2, column 8 has 13 and 14. An entry that is not there is skipped.
        QAction* ascending = sortEntry(2 * i - 3);
        QAction* descending = sortEntry(2 * i - 2);
        if (ascending)
            ascending->setChecked(i == column && order == 0);
        if (descending)
            descending->setChecked(i == column && order == 1);
        // Column 21 lies outside the loop, so nothing is checked for it and the unsorted entry
        // gets the mark.
        anyChecked = anyChecked || (i == column && (order == 0 ? ascending : descending));
    }
    if (QAction* unsorted = action(QStringLiteral("mnuViewSortingUnsorted")))
        unsorted->setChecked(!anyChecked);
    m_list->setSortMark(column, m_store.sortOrder());
}

void frmMain::sortList(int column)
{
    m_list->hideDataColumns();
    // Columns 2 to 8 can be sorted, and 21 is the one the unsorted command uses. Any other column
    // leaves marks and rows as they are.
    if (!(column >= 2 && column <= 8) && column != 21)
        return;
    markSortColumn(column);
    m_store.sortList(column);
}

// Clicks on one header go round in three steps. The first on column 3 sorts ascending and the
// second descending; the third asks for column 21, the unsorted list. As 21 is then remembered as
// the last column, a fourth click starts again with ascending.
void frmMain::lstFilesDetails_ColumnClick(int column)
{
    int target = column;
    if (m_store.sortOrder() == SortOrder::Ascending && column == m_intLastSortColumn) {
        m_store.setSortOrder(SortOrder::Descending);
    } else if (m_store.sortOrder() == SortOrder::Descending && column == m_intLastSortColumn) {
        m_store.setSortOrder(SortOrder::Ascending);
        target = 21;
    } else {
        m_store.setSortOrder(SortOrder::Ascending);
    }
    m_intLastSortColumn = target;
    sortList(target);
}

void frmMain::mnuViewSortingSorted_Click(int index)
{
    // Undoes the numbering in markSortColumn: odd entries ascend, even ones descend, and integer
    // division finds the column. Entries 1 and 2 give column 2, entries 13 and 14 give column 8.
    m_store.setSortOrder((index - 1) % 2 == 0 ? SortOrder::Ascending : SortOrder::Descending);
    sortList((index + 3) / 2);
}

void frmMain::mnuViewSortingUnsorted_Click()
{
    m_store.setSortOrder(SortOrder::Ascending);
    sortList(21);
}

} // namespace kalvo
