// The main list's thumbnails, icon layout and direct handling: dragging rows into a new
// order, moving icons, editing a new name in place, the cell tooltip and the image preview.

#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>

#include "core/text_helpers.h"
#include "filelist/FileListModel.h"
#include "filelist/list_items.h"
#include "mainwindow/thumbnail_geometry.h"
#include "mainwindow/ui/IconListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "mainwindow/ui/frmPreview.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// The space around a thumbnail in the icon view's grid.
constexpr int IconCellMargin = 100;

ThumbnailFacts factsOf(const FileRow& row)
{
    return ThumbnailFacts {row.size(), row.modified()};
}

// True when the row had another key when its thumbnail was last asked for; `former` is then
// that key.
bool keyChanged(const QHash<const FileRow*, QString>& asked, const FileRow& row, QString* former = nullptr)
{
    const auto found = asked.constFind(&row);
    if (found == asked.constEnd() || *found == row.key())
        return false;
    if (former)
        *former = *found;
    return true;
}

} // namespace

QString frmMain::rowDragFormat()
{
    return QStringLiteral("application/x-kalvo-list-row");
}

QPixmap frmMain::thumbnailFor(const QModelIndex& index) const
{
    if (m_view == ListViewStyle::Details || m_lngThumbSize == 0 || index.row() >= m_store.rowCount())
        return {};
    const FileRow& row = m_store.row(index.row());
    // A row given another key since the thumbnails were asked for waits for the next refresh.
    if (keyChanged(m_thumbnailKeys, row))
        return {};
    return m_thumbnails->picture(row.key(), factsOf(row));
}

void frmMain::loadThumbnails()
{
    const int textHeight = m_details->fontMetrics().height() + 4;
    if (m_lngThumbSize == 0 || m_view == ListViewStyle::Details) {
        setColumnWidthTwips(1, 0);
        setRowHeight(textHeight);
        return;
    }
    m_thumbnails->setEdge(
        m_lngThumbSize, palette().color(QPalette::Button), palette().color(QPalette::WindowText));
    arrangeIconView();
    if (m_view == ListViewStyle::DetailsIcons) {
        setColumnWidthTwips(1, pixelsToTwips(m_lngThumbSize));
        setRowHeight(std::max(textHeight, m_lngThumbSize));
    }
    QList<ThumbnailLoader::Request> files;
    files.reserve(m_store.rowCount());
    QHash<const FileRow*, QString> keys;
    keys.reserve(m_store.rowCount());
    for (int i = 0; i < m_store.rowCount(); ++i) {
        const FileRow& row = m_store.row(i);
        // Both paths of a re-pointed row may now name other files than their pictures show.
        if (QString former; keyChanged(m_thumbnailKeys, row, &former)) {
            m_thumbnails->forget(former);
            m_thumbnails->forget(row.key());
        }
        keys.insert(&row, row.key());
        files.append({row.key(), factsOf(row)});
    }
    m_thumbnailKeys = std::move(keys);
    m_thumbnails->request(files);
    m_details->viewport()->update();
    m_icons->viewport()->update();
    // The thumbnail views show no grid lines; the menu's check mark stays as it is.
    m_details->setShowGrid(false);
    m_lngThumbSizeBuilt = m_lngThumbSize;
}

// Each change of the rows' height visits every row, so it is made only when the height
// changes.
void frmMain::setRowHeight(int pixels)
{
    if (m_details->verticalHeader()->defaultSectionSize() != pixels)
        m_details->verticalHeader()->setDefaultSectionSize(pixels);
}

// Row by row on square cells of the thumbnail size plus the margin.
void frmMain::arrangeIconView()
{
    if (m_view != ListViewStyle::Icons || m_lngThumbSize == 0)
        return;
    const int cell = m_lngThumbSize + IconCellMargin;
    // The grid depends on the number of icons, the cell and the width only; while none of
    // them changed and no icon was moved, the icons stand where it puts them.
    const IconGrid grid {m_store.rowCount(), cell, m_icons->viewport()->width()};
    if (grid == m_iconGrid)
        return;
    m_iconGrid = grid;
    m_icons->setGridSize(QSize(cell, cell));
    m_icons->doItemsLayout();
    const QList<QPoint> places = arrangeListIcons(m_store.rowCount(), m_icons->viewport()->size(), 2, cell);
    for (int i = 0; i < places.size(); ++i)
        m_icons->placeItem(m_model->index(i, 0), places[i]);
}

// The rows follow the icons on screen: top to bottom, left to right within one height. The
// order then counts as the unsorted order, so the next refresh keeps it.
void frmMain::reorderIconsByPosition()
{
    if (m_view != ListViewStyle::Icons || m_store.isEmpty())
        return;
    QStringList keys;
    keys.reserve(m_store.rowCount());
    for (int i = 0; i < m_store.rowCount(); ++i)
        keys.append(iconPositionKey(m_icons->itemRect(m_model->index(i, 0)).topLeft()));
    m_store.updateRows(
        [&](FileRow& row) { row.setSortKeyText(keys[row.index()]); }, SubItem::SortKey, SubItem::SortKey);
    m_store.setSortOrder(SortOrder::Ascending);
    m_store.setSortKey(SubItem::SortKey);
    m_store.sortRows();
    m_store.setSortKey(SubItem::Position);
    markSortColumn(SubItem::Position + 1);
    m_iconGrid = {};
}

bool frmMain::listMouseEvent(QAbstractItemView* view, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_keyBeforePress = m_lastClickedKey;
        if (view == m_details && !m_dragItem.isValid() && mouse->button() == Qt::LeftButton) {
            m_dragItem = view->indexAt(at);
            m_dragStart = at;
        }
        return false;
    case QEvent::MouseMove:
        if (view == m_details && (mouse->buttons() & Qt::LeftButton) && m_dragItem.isValid()) {
            if ((at - m_dragStart).manhattanLength() < QApplication::startDragDistance())
                return false;
            beginRowDrag();
            return true;
        }
        showCellToolTip(view, event);
        return false;
    case QEvent::MouseButtonRelease:
        m_dragItem = QPersistentModelIndex();
        if (view == m_icons)
            QTimer::singleShot(0, this, [this] { reorderIconsByPosition(); });
        return false;
    default:
        return false;
    }
}

void frmMain::beginRowDrag()
{
    auto* data = new QMimeData;
    data->setData(rowDragFormat(), m_dragItem.data(FileListModel::KeyRole).toString().toUtf8());
    auto* drag = new QDrag(m_details);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    m_dragItem = QPersistentModelIndex();
}

// The dragged row lands at the drop target's place (the last row when the drop point holds
// none): in front of it when it moved up, behind it when it moved down.
void frmMain::lstFilesDetails_DragDrop(QPoint position)
{
    if (!m_dragItem.isValid() || m_store.isEmpty())
        return;
    const QModelIndex target = m_details->indexAt(position);
    const int targetRow = target.isValid() ? target.row() : m_store.rowCount() - 1;
    moveListItem(m_store, m_dragItem.row() + 1, targetRow + 1);
    m_store.setSortOrder(SortOrder::Ascending);
    m_store.setSortKey(SubItem::Position);
    m_dragItem = QPersistentModelIndex();
    refreshPreview();
}

// A mouse move sets the text of the cell under the pointer as the list's tooltip; a tooltip
// event shows it. The icon view shows none.
void frmMain::showCellToolTip(QAbstractItemView* view, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = view->viewport()->toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, view->viewport());
        return;
    }
    QString text;
    if (view == m_details && !m_store.isEmpty()) {
        const QModelIndex cell = m_details->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid())
            text = cell.data().toString();
    }
    view->viewport()->setToolTip(text);
}

// A second click on the row already shown starts the in-place edit of its new name in the
// icon view; any click shows the row in the panel.
void frmMain::lstFilesDetails_MouseClick(const QModelIndex& index)
{
    if (m_view == ListViewStyle::Icons && !m_blnLabelEdit && index.isValid() && !m_keyBeforePress.isEmpty()
        && index.row() == selectedRow() && m_store.row(index.row()).key() == m_keyBeforePress) {
        m_blnLabelEdit = true;
        m_lastClickedKey.clear();
        m_icons->edit(index);
        if (!m_icons->isEditing())
            m_blnLabelEdit = false;
    }
    lstFilesDetails_Click();
}

void frmMain::labelEditCommitted(const QModelIndex& index, const QString& text)
{
    m_editedItem = index;
    m_editedText = text;
}

// The editor has closed, committed or cancelled; either way the next edit may start.
void frmMain::labelEditClosed()
{
    m_blnLabelEdit = false;
    if (!m_editedItem.isValid())
        return;
    const QString key = m_editedItem.data(FileListModel::KeyRole).toString();
    const QString text = m_editedText;
    m_editedItem = QPersistentModelIndex();
    m_editedText.clear();
    lstFilesDetails_AfterLabelEdit(key, text);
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
    m_blnLabelEdit = false;
}

void frmMain::mnuGridLines_Click()
{
    m_details->setShowGrid(action(QStringLiteral("mnuGridLines"))->isChecked());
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
    hooks.selectedKey = [this] {
        const int row = selectedRow();
        return row >= 0 ? m_store.row(row).key() : QString();
    };
    hooks.closed = [this] {
        action(QStringLiteral("mnuImgPreview"))->setChecked(false);
        if (QAction* pressed = button(m_btnBarMain, QStringLiteral("ImgPreview")))
            pressed->setChecked(false);
    };
    preview.setHooks(std::move(hooks));
    preview.show();
}

} // namespace kalvo
