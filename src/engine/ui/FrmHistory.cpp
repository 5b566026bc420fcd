#include "engine/ui/FrmHistory.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/product.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "platform/Prompt.h"
#include "platform/ui/palette_change.h"
#include "platform/ui/palette_ink.h"
#include "platform/ui/plain_tooltip.h"
#include "platform/units.h"

namespace kalvo {

namespace {

constexpr int ColumnCount = 4;
constexpr int StampColumnWidth = twipsToPixels(1800);
// The room the list's frame takes beside the columns.
constexpr int FrameWidth = twipsToPixels(60);
// Without an owner the window takes the main window's designed size.
constexpr int DefaultWidth = twipsToPixels(12000);
constexpr int DefaultHeight = twipsToPixels(7200);

QString messagesText(const QString& key)
{
    return getLngText(QStringLiteral("Messages"), key);
}

Qt::SortOrder qtOrder(SortOrder order)
{
    return order == SortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
}

} // namespace

FrmHistory::FrmHistory()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("FrmHistory"))
{
    setModal(true);
    buildControls();
    setFixedSize(DefaultWidth, DefaultHeight);
}

void FrmHistory::buildControls()
{
    m_lstFiles = addControl(new QTreeWidget(this), "lstFiles");
    m_lstFiles->setColumnCount(ColumnCount);
    m_lstFiles->setRootIsDecorated(false);
    m_lstFiles->setUniformRowHeights(true);
    m_lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstFiles->setProperty("columnTags",
        QStringList {QStringLiteral("lstColHead01"), QStringLiteral("lstColHead01|FrmMain"),
            QStringLiteral("lstColHead02|FrmMain"), QStringLiteral("lstColHead03|FrmMain")});
    QHeaderView* header = m_lstFiles->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    whenPaletteChanges(m_lstFiles, [this] { colourEntries(); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(m_lstFiles, &QTreeWidget::itemSelectionChanged, this,
        [this] { m_cmdUndoRenaming->setEnabled(!m_lstFiles->selectedItems().isEmpty()); });

    auto* frameButtom = addControl(new QFrame(this), "FrameButtom");
    auto* cmdClose = addControl(new QPushButton(frameButtom), "cmdClose");
    m_cmdUndoRenaming = addControl(new QPushButton(frameButtom), "cmdUndoRenaming");
    m_cmdDeleteHistory = addControl(new QPushButton(frameButtom), "cmdDeleteHistory");
    m_cmdUndoRenaming->setEnabled(false);
    m_cmdDeleteHistory->setEnabled(false);
    connect(cmdClose, &QPushButton::clicked, this, [this] { unload(); });
    connect(m_cmdUndoRenaming, &QPushButton::clicked, this, [this] { undoSelectedRenamings(); });
    connect(m_cmdDeleteHistory, &QPushButton::clicked, this, [this] { deleteHistory(); });

    auto* buttons = new QHBoxLayout(frameButtom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(cmdClose);
    buttons->addWidget(m_cmdUndoRenaming);
    buttons->addWidget(m_cmdDeleteHistory);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lstFiles, 1);
    layout->addWidget(frameButtom);
}

void FrmHistory::formLoad()
{
    setLanguage(*this);
    setStandardButtons(*this);
    loadHistoryData();
    m_sort = HistorySort {};
    m_sort.apply(m_entries);
    fillList();
}

void FrmHistory::loadHistoryData()
{
    Result<QList<HistoryEntry>> entries = readSettledHistory();
    m_entries = entries.ok() ? std::move(entries.value()) : QList<HistoryEntry>();
    m_cmdDeleteHistory->setEnabled(!m_entries.isEmpty());
    if (!entries.ok()) {
        PromptRequest request;
        request.text = messagesText(QStringLiteral("MsgHistoryNotAFile"))
                           .replace(QStringLiteral("%1"), entries.error().path);
        request.title = ProductName.toString();
        request.icon = PromptIcon::Warning;
        prompts().ask(request);
    }
}

void FrmHistory::fillList()
{
    m_lstFiles->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_entries.size());
    for (const HistoryEntry& entry : m_entries) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < ColumnCount; ++column) {
            const QString text = entry.columnText(column);
            item->setText(column, text);
            item->setToolTip(column, plainToolTip(text));
        }
        items.push_back(item);
    }
    m_lstFiles->addTopLevelItems(items);
    colourEntries();
    m_lstFiles->header()->setSortIndicator(m_sort.column, qtOrder(m_sort.order));
    m_cmdUndoRenaming->setEnabled(false);
}

// A found file's entry is a plain one: black where black reads, else in the theme's own text
// colour, as the file list's plain rows are. The red of a file not found is made darker where
// the list is light and lighter where it is dark, as far as it takes to read there.
void FrmHistory::colourEntries()
{
    const QPalette theme = m_lstFiles->palette();
    const QColor base = theme.color(QPalette::Base);
    const QColor black(0, 0, 0);
    const QColor found = contrastRatio(black, base) >= ReadableContrast ? black : theme.color(QPalette::Text);
    const QColor missing = readableInk(QColor(255, 0, 0), {base});
    const int count = std::min(m_lstFiles->topLevelItemCount(), int(m_entries.size()));
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = m_lstFiles->topLevelItem(i);
        for (int column = 0; column < ColumnCount; ++column)
            item->setForeground(column, m_entries[i].fileFound ? found : missing);
    }
}

void FrmHistory::sortByColumn(int column)
{
    m_sort.clickColumn(column);
    m_sort.apply(m_entries);
    fillList();
}

void FrmHistory::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutColumns();
}

void FrmHistory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    layoutColumns();
}

void FrmHistory::layoutColumns()
{
    // The designed width fits the stamp in the fonts of Windows; wider fonts get room for it
    // and for the header's sort mark.
    const int stampText = m_lstFiles->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00, 00:00:00"));
    const int stampWidth = std::max(StampColumnWidth, stampText + 2 * m_lstFiles->header()->height());
    const int nameWidth = std::max(0, (m_lstFiles->viewport()->width() - stampWidth - FrameWidth) / 3);
    m_lstFiles->setColumnWidth(0, stampWidth);
    for (int column = 1; column < ColumnCount; ++column)
        m_lstFiles->setColumnWidth(column, nameWidth);
}

void FrmHistory::undoSelectedRenamings()
{
    for (int i = 0; i < m_entries.size() && i < m_lstFiles->topLevelItemCount(); ++i)
        m_entries[i].selected = m_lstFiles->topLevelItem(i)->isSelected();
    const HistoryReport report = kalvo::undoSelectedRenamings(m_entries, historyFilePath(), {}, messagesText);
    if (!report.confirmed)
        return;
    fillList();
    showFailures(report.failures);
}

void FrmHistory::deleteHistory()
{
    const HistoryReport report = clearHistory(m_entries, historyFilePath(), messagesText);
    if (!report.confirmed)
        return;
    // When the file could not be rewritten it still holds every entry: the list shows them
    // again, so that the window never claims a clearing that did not happen.
    if (!report.failures.isEmpty()) {
        loadHistoryData();
        m_sort.apply(m_entries);
    }
    fillList();
    m_cmdDeleteHistory->setEnabled(!m_entries.isEmpty());
}

// Each failure of one undo is reported in one box, so that a batch of reversed renames
// never asks the user to dismiss a box per file.
void FrmHistory::showFailures(const QList<RenameFailure>& failures)
{
    if (failures.isEmpty())
        return;
    QStringList messages;
    for (const RenameFailure& failure : failures)
        messages.push_back(undoFailureMessage(failure, messagesText));
    PromptRequest request;
    request.text = messages.join(QStringLiteral("\n\n"));
    request.title = ProductName.toString();
    request.buttons = PromptButtons::Ok;
    request.icon = PromptIcon::Warning;
    prompts().ask(request);
}

void FrmHistory::reject()
{
    unload();
}

// The window has no Help button: F1 alone opens its topic.
void FrmHistory::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

void showHistory(QWidget* owner)
{
    auto& history = FormLoader::load<FrmHistory>();
    if (owner) {
        history.setParent(owner, history.windowFlags());
        // The window's outer size is the owner's; both wear the window system's frame.
        history.setFixedSize(owner->size());
    }
    history.exec();
    FormLoader::unload<FrmHistory>();
}

} // namespace kalvo
