#include "mainwindow/ui/FileListView.h"

#include <algorithm>
#include <array>

#include <QHeaderView>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "filelist/FileListModel.h"
#include "filelist/list_items.h"
#include "mainwindow/ui/FileListDelegate.h"
#include "mainwindow/ui/IconListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Designed widths of columns 1 to 8 in twips; columns 9 to 21 hold work data at width 0.
constexpr std::array<int, 8> DesignWidths {1440, 1440, 1440, 1440, 1800, 1800, 1800, 1400};
constexpr int FirstDataColumn = 9;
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

FileListView::FileListView(FileListModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(model.store())
{
    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
    buildDetails();
    buildIcons();
    for (QAbstractItemView* view :
        {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)})
        watch(view);
    connect(m_details->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { emit columnClicked(section + 1); });
    connect(m_details->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        syncSelection();
        emit rowClicked(currentKey());
    });
    connect(m_icons, &IconListView::editorClosed, this, [this] { labelEditClosed(); });

    m_thumbnails = new ThumbnailLoader(this);
    connect(m_thumbnails, &ThumbnailLoader::picturesArrived, this, [this] {
        m_details->viewport()->update();
        m_icons->viewport()->update();
    });
}

// The views go first, while this list is whole: an in-place edit still open ends with them
// and hands its text over. It is not reported, since whoever listens is going too.
FileListView::~FileListView()
{
    blockSignals(true);
    for (QAbstractItemView* view :
        {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        view->removeEventFilter(this);
        view->viewport()->removeEventFilter(this);
    }
    delete m_stack;
}

FileListDelegate* FileListView::newDelegate(QObject* parent)
{
    return new FileListDelegate([this](const QModelIndex& index) { return thumbnailFor(index); },
        [this](const QModelIndex& index, const QString& text) { labelEditCommitted(index, text); }, parent);
}

void FileListView::buildDetails()
{
    m_details = new QTableView(m_stack);
    m_details->setObjectName(QStringLiteral("lstFilesDetails"));
    m_details->setModel(&m_model);
    m_details->setItemDelegate(newDelegate(m_details));
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->setShowGrid(false);
    m_details->setWordWrap(false);
    m_details->setSortingEnabled(false);
    m_details->verticalHeader()->hide();
    m_details->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_details->verticalHeader()->setDefaultSectionSize(m_details->fontMetrics().height() + 4);
    m_details->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_details->horizontalHeader()->setHighlightSections(false);
    m_details->horizontalHeader()->setMinimumSectionSize(1);
    m_details->horizontalHeader()->setSectionsClickable(true);
    for (int column = 1; column <= 8; ++column)
        setColumnWidthTwips(column, DesignWidths[column - 1]);
    // The date columns show a whole date and time in the list's font, with room for the
    // header's sort mark.
    const int dateWidth = m_details->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"))
        + 3 * m_details->fontMetrics().averageCharWidth()
        + m_details->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
    for (int column = 5; column <= 7; ++column)
        m_details->setColumnWidth(column - 1, dateWidth);
    hideDataColumns();
}

void FileListView::buildIcons()
{
    m_icons = new IconListView(m_stack);
    m_icons->setObjectName(QStringLiteral("lstFilesIcons"));
    m_icons->setModel(&m_model);
    m_icons->setItemDelegate(newDelegate(m_icons));
    m_icons->setSelectionModel(m_details->selectionModel());
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setResizeMode(QListView::Adjust);
    // Icons can be dragged anywhere; the rows then follow them (reportIconPositions).
    m_icons->setMovement(QListView::Free);
    // A scroll bar that came and went with a moved icon would narrow the view, and the view
    // lays out its icons anew at each change of width, undoing every move.
    m_icons->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_icons->setUniformItemSizes(true);
    m_icons->setWordWrap(true);
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // An icon stands for its whole row, as a line of the details view does.
    m_icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FileListView::watch(QAbstractItemView* view)
{
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    connect(
        view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { mouseClicked(index); });
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_stack->addWidget(view);
}

void FileListView::setViewStyle(ListViewStyle view)
{
    m_view = view;
    m_stack->setCurrentWidget(view == ListViewStyle::Icons ? static_cast<QWidget*>(m_icons) : m_details);
}

void FileListView::setIconSize(int edge)
{
    m_lngThumbSize = edge;
    if (edge > 0)
        m_icons->setIconSize(QSize(edge, edge));
}

QPixmap FileListView::thumbnailFor(const QModelIndex& index) const
{
    if (m_view == ListViewStyle::Details || m_lngThumbSize == 0 || index.row() >= m_store.rowCount())
        return {};
    const FileRow& row = m_store.row(index.row());
    // A row given another key since the thumbnails were asked for waits for the next refresh.
    if (keyChanged(m_thumbnailKeys, row))
        return {};
    return m_thumbnails->picture(row.key(), factsOf(row));
}

void FileListView::loadThumbnails()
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
    // The thumbnail views show no grid lines; the window's grid setting stays as it is.
    m_details->setShowGrid(false);
}

void FileListView::setGridLines(bool shown)
{
    m_details->setShowGrid(shown);
}

// Each change of the rows' height visits every row, so it is made only when the height
// changes.
void FileListView::setRowHeight(int pixels)
{
    if (m_details->verticalHeader()->defaultSectionSize() != pixels)
        m_details->verticalHeader()->setDefaultSectionSize(pixels);
}

// Row by row on square cells of the thumbnail size plus the margin.
void FileListView::arrangeIconView()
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
        m_icons->placeItem(m_model.index(i, 0), places[i]);
}

void FileListView::hideDataColumns()
{
    for (int column = FirstDataColumn; column <= ListColumnCount; ++column)
        m_details->setColumnHidden(column - 1, true);
}

int FileListView::columnWidthTwips(int column) const
{
    if (m_details->isColumnHidden(column - 1))
        return 0;
    return pixelsToTwips(m_details->columnWidth(column - 1));
}

void FileListView::setColumnWidthTwips(int column, int twips)
{
    if (twips <= 0) {
        m_details->setColumnHidden(column - 1, true);
        return;
    }
    m_details->setColumnHidden(column - 1, false);
    m_details->setColumnWidth(column - 1, std::max(1, twipsToPixels(twips)));
}

void FileListView::setSortMark(int column, SortOrder order)
{
    QHeaderView* header = m_details->horizontalHeader();
    header->setSortIndicatorShown(column >= 2 && column <= 8);
    if (column >= 2 && column <= 8)
        header->setSortIndicator(
            column - 1, order == SortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The store keeps the selection of the rows, which the commands that work on the selected
// rows read.
void FileListView::syncSelection()
{
    const QItemSelectionModel* selection = m_details->selectionModel();
    for (int row = 0; row < m_store.rowCount(); ++row)
        m_store.setSelected(row, selection->isRowSelected(row, {}));
}

int FileListView::selectedRow() const
{
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    if (current.isValid() && m_details->selectionModel()->isRowSelected(current.row(), {}))
        return current.row();
    const QModelIndexList rows = m_details->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString FileListView::currentKey() const
{
    const int row = m_store.isEmpty() ? -1 : selectedRow();
    return row >= 0 ? m_store.row(row).key() : QString();
}

int FileListView::currentRow() const
{
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FileListView::setShownKey(const QString& key)
{
    m_shownKey = m_editing ? QString() : key;
}

} // namespace kalvo
