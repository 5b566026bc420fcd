// What the user does in the list itself: dragging rows into a new order, moving icons,
// dropping files, editing a new name in place, the popup menu and the cell tooltip.

#include "mainwindow/ui/FileListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "filelist/FileListModel.h"
#include "mainwindow/thumbnail_geometry.h"
#include "mainwindow/ui/IconListView.h"
#include "platform/ui/plain_tooltip.h"

namespace kalvo {

namespace {

// The format of a row dragged within the details table: the row's key.
const QString RowDragFormat = QStringLiteral("application/x-kalvo-list-row");

QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

bool FileListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_details || watched == m_icons) {
        // Every key released in the list shows the selected row.
        if (event->type() == QEvent::KeyRelease)
            emit rowClicked(currentKey());
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_details->viewport() && watched != m_icons->viewport())
        return QWidget::eventFilter(watched, event);
    auto* view = static_cast<QAbstractItemView*>(watched->parent());
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragEvent(view, event);
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (view->indexAt(menu->pos()).isValid()) {
            emit rowClicked(currentKey());
            if (m_popup)
                m_popup->popup(menu->globalPos());
        }
        return true;
    }
    case QEvent::ToolTip:
        showCellToolTip(view, event);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return listMouseEvent(view, event);
    default:
        return false;
    }
}

// A row dragged in the details table lands there; the icon view moves its own icons; local
// files and folders may be dropped onto either view.
bool FileListView::dragEvent(QAbstractItemView* view, QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const bool ownIcon = drop->source() == m_icons && view == m_icons;
    if (event->type() != QEvent::Drop) {
        if (drop->mimeData()->hasFormat(RowDragFormat) && view == m_details)
            drop->acceptProposedAction();
        else if (ownIcon)
            return false;
        else if (drop->mimeData()->hasUrls())
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    if (drop->mimeData()->hasFormat(RowDragFormat)) {
        drop->acceptProposedAction();
        if (view == m_details)
            dropRow(drop->position().toPoint());
        return true;
    }
    if (ownIcon) {
        // The rows follow once the view has moved the icon.
        QTimer::singleShot(0, this, [this] { reportIconPositions(); });
        return false;
    }
    drop->acceptProposedAction();
    if (const QStringList paths = localPaths(drop->mimeData()); !paths.isEmpty())
        emit filesDropped(paths);
    return true;
}

bool FileListView::listMouseEvent(QAbstractItemView* view, QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_keyBeforePress = m_shownKey;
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
            QTimer::singleShot(0, this, [this] { reportIconPositions(); });
        return false;
    default:
        return false;
    }
}

void FileListView::beginRowDrag()
{
    auto* data = new QMimeData;
    data->setData(RowDragFormat, m_dragItem.data(FileListModel::KeyRole).toString().toUtf8());
    auto* drag = new QDrag(m_details);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    m_dragItem = QPersistentModelIndex();
}

// The target is the row at the drop point, or the last row when the point holds none.
void FileListView::dropRow(QPoint position)
{
    if (!m_dragItem.isValid() || m_store.isEmpty())
        return;
    const QModelIndex target = m_details->indexAt(position);
    const int targetRow = target.isValid() ? target.row() : m_store.rowCount() - 1;
    const int row = m_dragItem.row();
    m_dragItem = QPersistentModelIndex();
    emit rowMoved(row, targetRow);
}

// The rows follow the icons on screen: top to bottom, left to right within one height.
void FileListView::reportIconPositions()
{
    if (m_view != ListViewStyle::Icons || m_store.isEmpty())
        return;
    QStringList keys;
    keys.reserve(m_store.rowCount());
    for (int i = 0; i < m_store.rowCount(); ++i)
        keys.append(iconPositionKey(m_icons->itemRect(m_model.index(i, 0)).topLeft()));
    emit iconsMoved(keys);
    m_iconGrid = {};
}

// A mouse move sets the text of the cell under the pointer as the list's tooltip; a tooltip
// event shows it. The icon view shows none.
void FileListView::showCellToolTip(QAbstractItemView* view, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = view->viewport()->toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(text), view->viewport());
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
// icon view; any click shows the row.
void FileListView::mouseClicked(const QModelIndex& index)
{
    if (m_view == ListViewStyle::Icons && !m_editing && index.isValid() && !m_keyBeforePress.isEmpty()
        && index.row() == selectedRow() && m_store.row(index.row()).key() == m_keyBeforePress) {
        m_editing = true;
        m_shownKey.clear();
        m_icons->edit(index);
        if (!m_icons->isEditing())
            m_editing = false;
    }
    emit rowClicked(currentKey());
}

void FileListView::labelEditCommitted(const QModelIndex& index, const QString& text)
{
    m_editedItem = index;
    m_editedText = text;
}

// The editor has closed, committed or cancelled; either way the next edit may start.
void FileListView::labelEditClosed()
{
    m_editing = false;
    if (!m_editedItem.isValid())
        return;
    const QString key = m_editedItem.data(FileListModel::KeyRole).toString();
    const QString text = m_editedText;
    m_editedItem = QPersistentModelIndex();
    m_editedText.clear();
    emit newNameEdited(key, text);
}

} // namespace kalvo
