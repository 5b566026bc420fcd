#include "mainwindow/ui/frmMain.h"

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/control_helpers.h"
#include "core/name_split.h"
#include "core/text_helpers.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/IconListView.h"
#include "mainwindow/ui/ThumbnailLoader.h"
#include "mainwindow/ui/frmPreview.h"
#include "platform/ui/palette_ink.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Designed widths of columns 1 to 8 in twips; columns 9 to 21 hold work data at width 0.
constexpr std::array<int, 8> DesignWidths {1440, 1440, 1440, 1440, 1800, 1800, 1800, 1400};
constexpr int FirstDataColumn = 9;

// Draws the changed-row colour on the item and its folder cell and the thumbnail of the
// row's file in the first column; both are derived from the row when shown, never stored.
// An in-place edit hands its text to the window instead of writing to the model.
class FileListDelegate final : public QStyledItemDelegate {
public:
    using Thumbnail = std::function<QPixmap(const QModelIndex&)>;
    using Commit = std::function<void(const QModelIndex&, const QString&)>;

    FileListDelegate(Thumbnail thumbnail, Commit commit, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_thumbnail(std::move(thumbnail))
        , m_commit(std::move(commit))
    { }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_commit(index, line->text());
    }

    // An icon's item is as wide as its grid cell and holds the whole thumbnail with two
    // lines of its name below. The icon view gives every item the size of one of them and
    // lays them out before the pictures arrive, so the size depends on the picture size
    // alone, never on the row's picture or name of the moment.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* icons = qobject_cast<const QListView*>(option.widget);
        if (!icons || icons->viewMode() != QListView::IconMode)
            return QStyledItemDelegate::sizeHint(option, index);
        const QSize picture = icons->iconSize();
        const QStyle* style = icons->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, icons) + 1;
        const int width
            = icons->gridSize().isValid() ? icons->gridSize().width() : picture.width() + 4 * margin;
        return QSize(std::max(width, picture.width() + 2 * margin),
            picture.height() + 4 * margin + 2 * option.fontMetrics.lineSpacing());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A plain row takes the theme's own text colour; a changed row's dark red is made
        // lighter where the theme is dark, so that it stands out there as well.
        if (index.column() <= 1 && index.data(FileListModel::MarkedRole).toBool()) {
            const QColor base = option->palette.color(QPalette::Base);
            option->palette.setColor(QPalette::Text, readableInk(QColor(128, 0, 0), {base}));
        }
        if (index.column() == 0) {
            const QPixmap picture = m_thumbnail(index);
            if (!picture.isNull()) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                option->icon = QIcon(picture);
                option->decorationSize = picture.size();
            }
        }
    }

private:
    Thumbnail m_thumbnail;
    Commit m_commit;
};

} // namespace

void frmMain::buildList()
{
    m_listStack = new QStackedWidget(this);
    m_details = new QTableView(m_listStack);
    addControl(m_details, QStringLiteral("lstFilesDetails"));
    m_details->setModel(m_model);
    auto thumbnail = [this](const QModelIndex& index) { return thumbnailFor(index); };
    auto commit = [this](const QModelIndex& index, const QString& text) { labelEditCommitted(index, text); };
    m_details->setItemDelegate(new FileListDelegate(thumbnail, commit, m_details));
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

    m_icons = new IconListView(m_listStack);
    m_icons->setObjectName(QStringLiteral("lstFilesIcons"));
    m_icons->setModel(m_model);
    m_icons->setItemDelegate(new FileListDelegate(thumbnail, commit, m_icons));
    m_icons->setSelectionModel(m_details->selectionModel());
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setResizeMode(QListView::Adjust);
    // Icons can be dragged anywhere; the rows then follow them (reorderIconsByPosition).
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

    for (QAbstractItemView* view :
        {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
        connect(view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { lstFilesDetails_MouseClick(index); });
        view->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_listStack->addWidget(view);
    }
    connect(m_details->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { lstFilesDetails_ColumnClick(section + 1); });
    connect(m_details->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        syncSelection();
        lstFilesDetails_Click();
    });
    connect(m_icons, &IconListView::editorClosed, this, [this] { labelEditClosed(); });

    m_thumbnails = new ThumbnailLoader(this);
    connect(m_thumbnails, &ThumbnailLoader::picturesArrived, this, [this] {
        m_details->viewport()->update();
        m_icons->viewport()->update();
    });
}

void frmMain::buildBottomPanel()
{
    m_pctStatus = new QWidget(this);
    addControl(m_pctStatus, QStringLiteral("PctStatus"));
    m_pctStatus->setMinimumHeight(twipsToPixels(1080));
    auto* layout = new QHBoxLayout(m_pctStatus);
    layout->setContentsMargins(2, 2, 2, 2);
    buildLeftToolbar();
    layout->addWidget(m_btnBarLeft, 0, Qt::AlignTop);
    auto* picture = new QWidget(m_pctStatus);
    addControl(picture, QStringLiteral("Picture1"));
    auto* grid = new QGridLayout(picture);
    grid->setContentsMargins(twipsToPixels(60), twipsToPixels(45), 0, 0);
    grid->setHorizontalSpacing(twipsToPixels(200));
    grid->setVerticalSpacing(2);
    for (int i = 0; i < 3; ++i) {
        m_lbl1[i] = addControl(new QLabel(picture), QStringLiteral("lbl1"), i + 1);
        m_lbl2[i] = addControl(new QLabel(picture), QStringLiteral("lbl2"), i + 1);
        m_lbl2[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_lbl1[i], i, 0);
        grid->addWidget(m_lbl2[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    layout->addWidget(picture, 1);
}

// Hidden controls that other windows and the open procedures use.
void frmMain::buildHiddenControls()
{
    auto* frame = new QWidget(this);
    addControl(frame, QStringLiteral("FrameOpenDialog"));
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

void frmMain::hideDataColumns()
{
    for (int column = FirstDataColumn; column <= ListColumnCount; ++column)
        m_details->setColumnHidden(column - 1, true);
}

int frmMain::columnWidthTwips(int column) const
{
    if (m_details->isColumnHidden(column - 1))
        return 0;
    return pixelsToTwips(m_details->columnWidth(column - 1));
}

void frmMain::setColumnWidthTwips(int column, int twips)
{
    if (twips <= 0) {
        m_details->setColumnHidden(column - 1, true);
        return;
    }
    m_details->setColumnHidden(column - 1, false);
    m_details->setColumnWidth(column - 1, std::max(1, twipsToPixels(twips)));
}

void frmMain::syncSelection()
{
    const QItemSelectionModel* selection = m_details->selectionModel();
    for (int row = 0; row < m_store.rowCount(); ++row)
        m_store.setSelected(row, selection->isRowSelected(row, {}));
}

int frmMain::selectedRow() const
{
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    if (current.isValid() && m_details->selectionModel()->isRowSelected(current.row(), {}))
        return current.row();
    const QModelIndexList rows = m_details->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int frmMain::currentRow() const
{
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The panel under the list shows the selected row, whatever called: a click, a key, a
// refresh. A row shown for the first time goes to the image preview as well.
void frmMain::lstFilesDetails_Click()
{
    hideDataColumns();
    for (QLabel* label : m_lbl2)
        label->clear();
    const int row = m_store.isEmpty() ? -1 : selectedRow();
    if (row >= 0) {
        const FileRow& shown = m_store.row(row);
        m_lbl2[0]->setText(shown.folder());
        m_lbl2[1]->setText(shown.currentName());
        m_lbl2[2]->setText(shown.newName());
        if (shown.key() != m_lastClickedKey) {
            m_lastClickedKey = shown.key();
            if (action(QStringLiteral("mnuImgPreview"))->isChecked()) {
                if (auto* preview = FormLoader::loaded<frmPreview>())
                    preview->loadPreviewImage(shown.key());
            }
        }
        if (m_blnLabelEdit)
            m_lastClickedKey.clear();
    }
    updateRowButtons();
}

// The three row buttons and the row commands follow the panel's folder label.
void frmMain::updateRowButtons()
{
    const bool rowShown = !m_lbl2[0]->text().isEmpty();
    if (!rowShown) {
        m_lbl2[1]->clear();
        m_lbl2[2]->clear();
    }
    for (const char* key : {"EditMan", "DelList", "Properties"})
        enableCommand(button(m_btnBarLeft, QString::fromLatin1(key)), rowShown);
    for (const char* name : {"btnBarLeftEditMan", "btnBarLeftDel1File", "btnBarLeftProperties",
             "mnuCopyName1", "mnuCopyName2", "mnuCopyLink"})
        enableCommand(action(QString::fromLatin1(name)), rowShown);
    // The tag editor opens from a row only for an MP3 file.
    const int row = rowShown && !m_store.isEmpty() ? selectedRow() : -1;
    const bool mp3Row = row >= 0 && getExtension(m_store.row(row).key(), WithDot::Yes).toLower() == u".mp3";
    for (const char* name : {"mnuID3Data", "mnuID3Data1"})
        enableCommand(action(QString::fromLatin1(name)), mp3Row);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_details || watched == m_icons) {
        // Every key released in the list shows the selected row.
        if (event->type() == QEvent::KeyRelease)
            lstFilesDetails_Click();
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched != m_details->viewport() && watched != m_icons->viewport())
        return QMainWindow::eventFilter(watched, event);
    auto* view = static_cast<QAbstractItemView*>(watched->parent());
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasFormat(rowDragFormat()) && view == m_details)
            drag->acceptProposedAction();
        else if (drag->source() == m_icons && view == m_icons)
            return false;
        else if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasFormat(rowDragFormat())) {
            drop->acceptProposedAction();
            if (view == m_details)
                lstFilesDetails_DragDrop(drop->position().toPoint());
            return true;
        }
        if (drop->source() == m_icons && view == m_icons) {
            // The icon view moves its own icons; the rows follow once it has.
            QTimer::singleShot(0, this, [this] { reorderIconsByPosition(); });
            return false;
        }
        drop->acceptProposedAction();
        lstFilesDetails_OLEDragDrop(drop->mimeData());
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (view->indexAt(menu->pos()).isValid()) {
            lstFilesDetails_Click();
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

void frmMain::lstFilesDetails_OLEDragDrop(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return;
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    runIntake([&] { m_intake.addPathsToList(paths); });
    refreshPreview();
}

void frmMain::markSortColumn(int column)
{
    const int order = static_cast<int>(m_store.sortOrder());
    bool anyChecked = false;
    for (int i = 2; i <= 8; ++i) {
        QAction* ascending = sortEntry(2 * i - 3);
        QAction* descending = sortEntry(2 * i - 2);
        if (ascending)
            ascending->setChecked(i == column && order == 0);
        if (descending)
            descending->setChecked(i == column && order == 1);
        anyChecked = anyChecked || (i == column && (order == 0 ? ascending : descending));
    }
    if (QAction* unsorted = action(QStringLiteral("mnuViewSortingUnsorted")))
        unsorted->setChecked(!anyChecked);
    QHeaderView* header = m_details->horizontalHeader();
    header->setSortIndicatorShown(column >= 2 && column <= 8);
    if (column >= 2 && column <= 8)
        header->setSortIndicator(column - 1, order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void frmMain::sortList(int column)
{
    hideDataColumns();
    if (!(column >= 2 && column <= 8) && column != 21)
        return;
    markSortColumn(column);
    m_store.sortList(column);
}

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
    m_store.setSortOrder((index - 1) % 2 == 0 ? SortOrder::Ascending : SortOrder::Descending);
    sortList((index + 3) / 2);
}

void frmMain::mnuViewSortingUnsorted_Click()
{
    m_store.setSortOrder(SortOrder::Ascending);
    sortList(21);
}

} // namespace kalvo
