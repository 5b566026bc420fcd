// What the window does with the rows when the user works in the list itself: a dragged row
// or moved icons give the rows a new order, an in-place edit a new name. Also the grid lines
// and the image preview.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QToolBar>

#include "core/text_helpers.h"
#include "filelist/list_items.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/frmPreview.h"

namespace kalvo {

// The dragged row lands at the target's place: in front of it when it moved up, behind it
// when it moved down. The new order is the unsorted order, which the refresh keeps.
void frmMain::lstFilesDetails_DragDrop(int row, int targetRow)
{
    moveListItem(m_store, row + 1, targetRow + 1);
    m_store.setSortOrder(SortOrder::Ascending);
    m_store.setSortKey(SubItem::Position);
    refreshPreview();
}

// The rows follow the icons on screen. The order then counts as the unsorted order, so the
// next refresh keeps it.
void frmMain::reorderIconsByPosition(const QStringList& positionKeys)
{
    m_store.updateRows([&](FileRow& row) { row.setSortKeyText(positionKeys.value(row.index())); },
        SubItem::SortKey, SubItem::SortKey);
    m_store.setSortOrder(SortOrder::Ascending);
    m_store.setSortKey(SubItem::SortKey);
    m_store.sortRows();
    m_store.setSortKey(SubItem::Position);
    markSortColumn(SubItem::Position + 1);
}

// The edited text without the characters no file name may hold becomes the edited row's new
// name; a text left empty keeps the new name it had.
void frmMain::lstFilesDetails_AfterLabelEdit(const QString& key, const QString& text)
{
    const QString name = removeInvalidChars(text);
    const int row = m_store.indexOf(key);
    if (!name.isEmpty() && row >= 0) {
        m_store.updateRow(row, [&](FileRow& edited) {
            edited.setItemText(name);
            edited.setNewName(name);
        });
    }
    refreshPreview();
}

void frmMain::mnuGridLines_Click()
{
    m_list->setGridLines(action(QStringLiteral("mnuGridLines"))->isChecked());
}

void frmMain::mnuImgPreview_Click()
{
    QAction* entry = action(QStringLiteral("mnuImgPreview"));
    entry->setChecked(!entry->isChecked());
    showImagePreview();
}

// The window follows the menu entry's check mark, and the toolbar button shows it.
void frmMain::showImagePreview()
{
    QAction* entry = action(QStringLiteral("mnuImgPreview"));
    if (QAction* pressed = button(m_btnBarMain, QStringLiteral("ImgPreview")))
        pressed->setChecked(entry->isChecked());
    if (!entry->isChecked()) {
        FormLoader::unload<frmPreview>();
        return;
    }
    auto& preview = FormLoader::load<frmPreview>();
    frmPreview::Hooks hooks;
    hooks.selectedKey = [this] { return m_list->currentKey(); };
    hooks.closed = [this] {
        action(QStringLiteral("mnuImgPreview"))->setChecked(false);
        if (QAction* pressed = button(m_btnBarMain, QStringLiteral("ImgPreview")))
            pressed->setChecked(false);
    };
    preview.setHooks(std::move(hooks));
    preview.show();
}

} // namespace kalvo
