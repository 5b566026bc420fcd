/*
 * Presents the rows of the store as a Qt table and passes the store's change notices on as Qt's
 * begin and end signals. Cell texts are read from the store on demand; only the header texts and a
 * row count are kept here. That count changes when a notice ends, so during a batch a view doesn't
 * see rows the store already holds but hasn't announced.
 */
#include "filelist/FileListModel.h"

#include "filelist/FileListStore.h"

namespace kalvo {

FileListModel::FileListModel(FileListStore& store, QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store)
    , m_headers(ListColumnCount)
{
    // Registering flushes the store's pending changes first, so the count read next matches what
    // the store takes as already shown.
    m_store.setObserver(this);
    m_rows = m_store.rowCount();
}

FileListModel::~FileListModel()
{
    // Another observer may have taken this one's place; it must stay registered.
    if (m_store.observer() == this)
        m_store.setObserver(nullptr);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the announced count, so a stale or foreign index yields an empty
    // value instead of reaching the store.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_store.text(index.row(), index.column());
    case MarkedRole:
        return m_store.row(index.row()).isMarked();
    case KeyRole:
        return m_store.row(index.row()).key();
    case SortTagRole:
        return index.column() == SubItem::Size ? QVariant(m_store.row(index.row()).sizeTag()) : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ListColumnCount)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ListColumnCount
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void FileListModel::insertBegins(int first, int last)
{
    beginInsertRows({}, first, last);
}

void FileListModel::insertEnded()
{
    // Updated before the end call, because views ask for the row count while handling its signal.
    m_rows = m_store.rowCount();
    endInsertRows();
}

void FileListModel::removeBegins(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void FileListModel::removeEnded()
{
    m_rows = m_store.rowCount();
    endRemoveRows();
}

// Moving row 2 to 5 passes 6 to Qt, while moving row 5 to 2 passes 2 unchanged.
void FileListModel::moveBegins(int from, int to)
{
    // Qt counts the destination before the row has left its place.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void FileListModel::moveEnded()
{
    endMoveRows();
}

void FileListModel::resetBegins()
{
    beginResetModel();
}

void FileListModel::resetEnded()
{
    m_rows = m_store.rowCount();
    endResetModel();
}

void FileListModel::reorderBegins()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes hold only positions, so the row object behind each is noted while the old
    // order still stands.
    m_reorderIndexes = persistentIndexList();
    m_reorderRows.clear();
    m_reorderRows.reserve(m_reorderIndexes.size());
    for (const QModelIndex& index : std::as_const(m_reorderIndexes))
        m_reorderRows.push_back(&m_store.row(index.row()));
}

void FileListModel::reorderEnded()
{
    // Rows keep their objects through a reorder; each persistent index follows its row.
    QModelIndexList moved;
    moved.reserve(m_reorderIndexes.size());
    // An index at row 4, column 2 whose row object now stands at 0 becomes row 0, column 2.
    for (qsizetype i = 0; i < m_reorderIndexes.size(); ++i)
        moved.push_back(index(m_reorderRows[i]->index(), m_reorderIndexes[i].column()));
    changePersistentIndexList(m_reorderIndexes, moved);
    m_reorderIndexes.clear();
    m_reorderRows.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::cellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}

} // namespace kalvo
