/*
 * Runs a duplicate search over the listed files behind a wait label, then swaps the label for a
 * tree of groups and carries out one action on the checked files. The first showEvent() queues
 * searchDuplicates(), which collects candidates from the rows in scope and passes keepSearching()
 * to the search as its callback. That callback pumps events, so closeEvent() and reject() can run
 * in the middle of the search; they then only set m_closeRequested, which the callback reports
 * back. For the remove, move and delete actions carryOutAction() ends in removeRowsOf(), which
 * matches paths to row keys.
 */
#include "tools/ui/frmFindDuplications.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "dialogs/ActionContext.h"
#include "engine/apply_scope.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"
#include "platform/file_system.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/shell_services.h"
#include "platform/units.h"
#include "tools/duplicate_search.h"

namespace kalvo {

namespace {

const QString Section = QStringLiteral("frmFindDuplications");
// The search lets the window repaint and take a close request at most this often.
constexpr int YieldMilliseconds = 40;

// The search gets the key of each row, and removeRowsOf() later compares the marked paths with the
// keys by exact text. A row for which listedCandidate() returns nothing stays out of the search.
std::vector<DuplicateCandidate> collectDuplicateCandidates(ActionContext& context)
{
    std::vector<DuplicateCandidate> candidates;
    const FileListStore& store = context.fileList();
    const ApplyScope scope = applyScopeOf(context);
    for (int i = 0; i < store.rowCount(); ++i)
        if (rowTakesPart(store, scope, i))
            if (auto candidate = listedCandidate(store.row(i).key()))
                candidates.push_back(std::move(*candidate));
    return candidates;
}

// The marked files by their own names: on Linux a "*" is a character of a name, never a
// pattern that would take other files of the folder along.
FileOperationRequest markedFilesRequest(FileOperationKind kind, const QStringList& marked)
{
    FileOperationRequest request;
    request.kind = kind;
    request.sources = marked;
    request.sourceNames = SourceNames::Literal;
    return request;
}

} // namespace

frmFindDuplications::frmFindDuplications()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmFindDuplications"))
{
    setModal(true);
    buildControls();
    // Only the wait label shows while the search runs.
    setFixedSize(twipsToPixels(6600), twipsToPixels(1700));
}

void frmFindDuplications::buildControls()
{
    m_lblPleaseWait = addControl(new QLabel(this), "lblPleaseWait");
    m_lblPleaseWait->setAlignment(Qt::AlignCenter);
    m_lblPleaseWait->setWordWrap(true);
    QFont bold = m_lblPleaseWait->font();
    bold.setBold(true);
    m_lblPleaseWait->setFont(bold);

    m_fraMain = addControl(new QFrame(this), "fraMain");
    m_fraMain->setFrameShape(QFrame::NoFrame);
    // buildResultPart() makes its widgets children of m_fraMain, so the frame must be created and
    // stored before this call. Hiding or showing the frame then hides or shows the whole result
    // part.
    m_fraMain->setLayout(buildResultPart());
    m_fraMain->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblPleaseWait, 1);
    layout->addWidget(m_fraMain, 1);
}

QLayout* frmFindDuplications::buildResultPart()
{
    m_tvwIdentical = addControl(new QTreeWidget(m_fraMain), "tvwIdentical");
    m_tvwIdentical->setHeaderHidden(true);
    // The single column is as wide as its longest text instead of being fitted to the tree, so a
    // long path can be scrolled to its end and is not cut short.
    m_tvwIdentical->header()->setStretchLastSection(false);
    m_tvwIdentical->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // itemChanged reports every change of a node's data, its text included, not just clicks on a
    // check box. Code that changes nodes itself therefore sets m_checking first.
    connect(m_tvwIdentical, &QTreeWidget::itemChanged, this,
        [this](QTreeWidgetItem* item) { itemChecked(item); });

    auto* fraAction = addControl(new QGroupBox(m_fraMain), "fraAction");
    m_optNoAction = addControl(new QRadioButton(fraAction), "optNoAction");
    m_optRemoveMarked = addControl(new QRadioButton(fraAction), "optRemoveMarked");
    m_optMoveMarked = addControl(new QRadioButton(fraAction), "optMoveMarked");
    m_optDeleteMarked = addControl(new QRadioButton(fraAction), "optDeleteMarked");
    // The four buttons exclude each other because they share fraAction as parent. With this one
    // preset, OK changes nothing until the user picks another action.
    m_optNoAction->setChecked(true);
    auto* options = new QVBoxLayout(fraAction);
    for (QRadioButton* option : {m_optNoAction, m_optRemoveMarked, m_optMoveMarked, m_optDeleteMarked})
        options->addWidget(option);

    auto* cmdOK = addControl(new QPushButton(m_fraMain), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(m_fraMain), "cmdCancel");
    auto* cmdHelp = addControl(new QPushButton(m_fraMain), "cmdHelp");
    connect(cmdOK, &QPushButton::clicked, this, [this] { carryOutAction(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(helpContext()); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tvwIdentical, 1);
    layout->addWidget(fraAction);
    layout->addLayout(buttons);
    return layout;
}

void frmFindDuplications::formLoad()
{
    setLanguage(*this);
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
}

void frmFindDuplications::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once in its life; the flag keeps a later show event from
    // starting a second search.
    if (m_started)
        return;
    m_started = true;
    // Queued, so the window is drawn with its wait label before the search begins.
    QTimer::singleShot(0, this, [this] { searchDuplicates(); });
}

// Called by the search again and again; returning false tells it to stop.
bool frmFindDuplications::keepSearching()
{
    static QElapsedTimer sinceYield;
    // The first call pumps events at once because the timer is not yet valid. After that, calls 10
    // ms and 30 ms after the last yield only return the flag, while one at 45 ms pumps events and
    // restarts the timer.
    if (!sinceYield.isValid() || sinceYield.elapsed() >= YieldMilliseconds) {
        QCoreApplication::processEvents();
        sinceYield.restart();
    }
    // Read after the events were pumped, so a close request that has just arrived counts in this
    // same call.
    return !m_closeRequested;
}

void frmFindDuplications::searchDuplicates()
{
    ActionContext* context = actionContext();
    std::vector<DuplicateCandidate> candidates;
    // Without a registered context there are no candidates, and the search has nothing to compare.
    if (context)
        candidates = collectDuplicateCandidates(*context);
    // Must be set before the search starts: a close that arrives through keepSearching() would
    // otherwise unload the window while the search still runs inside one of its methods.
    m_searching = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DuplicateSearchResult result
        = findDuplicateGroups(std::move(candidates), [this] { return keepSearching(); });
    // Override cursors form a stack for the whole application, so this call pairs with the one
    // above and comes before any message is shown.
    QApplication::restoreOverrideCursor();
    // closeEvent() refuses to close while this flag is set, so it is cleared before the unload()
    // calls below.
    m_searching = false;
    // Both are tested because a close request can come in during the last yield, when the search
    // itself still runs to its end.
    if (m_closeRequested || result.stopped) {
        unload();
        return;
    }
    if (result.groups.empty()) {
        prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("msgNoDuplictions")),
            getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapSearchFinished")), PromptButtons::Ok,
            PromptIcon::Information, PromptAnswer::Ok});
        unload();
        return;
    }
    showGroups(result.groups);
}

void frmFindDuplications::showGroups(const std::vector<QStringList>& groups)
{
    // Setting texts, flags and check states below emits itemChanged; the flag keeps itemChecked()
    // from acting on groups that are only half built.
    m_checking = true;
    m_tvwIdentical->clear();
    int number = 0;
    for (const QStringList& group : groups) {
        auto* node = new QTreeWidgetItem(m_tvwIdentical);
        ++number;
        node->setData(0, Qt::UserRole, QStringLiteral("i%1").arg(number));
        node->setText(0,
            getLngText(Section, QStringLiteral("lblIdentical"), QString::number(number),
                QString::number(group.size())));
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        node->setCheckState(0, Qt::Unchecked);
        for (const QString& path : group) {
            auto* file = new QTreeWidgetItem(node);
            file->setText(0, path);
            file->setData(0, Qt::UserRole, path);
            file->setFlags(file->flags() | Qt::ItemIsUserCheckable);
            file->setCheckState(0, Qt::Unchecked);
        }
        node->setExpanded(true);
    }
    m_checking = false;
    m_lblPleaseWait->hide();
    setFixedSize(twipsToPixels(7700), twipsToPixels(7000));
    m_fraMain->show();
    // The first group exists, as searchDuplicates() returns before this method when there are no
    // groups.
    m_tvwIdentical->scrollToItem(m_tvwIdentical->topLevelItem(0));
}

// A group node gives its state to its files; a group is checked exactly when all its files are.
void frmFindDuplications::itemChecked(QTreeWidgetItem* item)
{
    // The setCheckState() calls below emit itemChanged and so lead back here. Without this guard,
    // clearing a group's box because one file was unchecked would pass the cleared state down to
    // its other files.
    if (m_checking)
        return;
    m_checking = true;
    if (!item->parent()) {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    } else {
        QTreeWidgetItem* group = item->parent();
        bool all = true;
        // In a group of three with two files checked, checking the third also checks the group.
        // Unchecking one again clears only the group's box and leaves the other two files checked.
        for (int i = 0; i < group->childCount() && all; ++i)
            all = group->child(i)->checkState(0) == Qt::Checked;
        group->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
    }
    m_checking = false;
}

QStringList frmFindDuplications::markedPaths() const
{
    QStringList paths;
    for (int g = 0; g < m_tvwIdentical->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = m_tvwIdentical->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->checkState(0) == Qt::Checked)
                paths.push_back(group->child(i)->text(0));
    }
    return paths;
}

void frmFindDuplications::carryOutAction()
{
    const QStringList marked = markedPaths();
    // With nothing marked the chosen action does not matter: the window closes as for no action.
    if (m_optNoAction->isChecked() || marked.isEmpty()) {
        unload();
        return;
    }
    if (m_optRemoveMarked->isChecked()) {
        // Only the rows go here and the files stay on disk, so there is no test whether a file is
        // gone.
        removeRowsOf(marked, false);
    } else if (m_optDeleteMarked->isChecked()) {
        FileOperationRequest request = markedFilesRequest(FileOperationKind::Delete, marked);
        request.deleteMode = DeleteMode::Trash;
        request.confirmation = DeleteConfirmation::Ask;
        runWithProgress(request);
        // Runs after the operation has ended, because the files still on disk decide which rows
        // stay.
        removeRowsOf(marked, true);
    } else if (m_optMoveMarked->isChecked()) {
        FolderBrowserOptions options;
        options.newStyle = true;
        options.includeFiles = true;
        const QString folder = browseForFolder(
            getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText22")), {}, this, options);
        // No folder was chosen, so the window stays open with its marks and the user can choose
        // again.
        if (folder.isEmpty())
            return;
        FileOperationRequest request = markedFilesRequest(FileOperationKind::Move, marked);
        // The folder receives every marked file, a single one too, asking before it replaces one.
        request.targets = {folder};
        request.targetMode = TargetMode::IntoFolder;
        request.collision = CollisionMode::Ask;
        runWithProgress(request);
        removeRowsOf(marked, true);
    }
    unload();
}

void frmFindDuplications::runWithProgress(const FileOperationRequest& request)
{
    FileOperationDialog progress(this);
    showFailures(progress.run(request));
}

// After a delete or move only the rows of files that really left their place go, so a file
// the user kept, or that failed, keeps its row.
void frmFindDuplications::removeRowsOf(const QStringList& paths, bool onlyWhenGone)
{
    ActionContext* context = actionContext();
    if (!context)
        return;
    // The disk is asked once for each path before the list is touched; the test on the rows is
    // then a plain lookup.
    QSet<QString> doomed;
    for (const QString& path : paths)
        if (!onlyWhenGone || !fileExists(path))
            doomed.insert(path);
    context->fileList().removeRowsIf([&doomed](const FileRow& row) { return doomed.contains(row.key()); });
    context->refreshPreview();
}

void frmFindDuplications::keyPressEvent(QKeyEvent* event)
{
    // Escape and F1 open the help, as in the program's other dialogs.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        // Handled here and not passed on, since QDialog would take Escape as a call of reject()
        // and close the window.
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing while the search runs stops it; the window then closes when the search has ended.
void frmFindDuplications::closeEvent(QCloseEvent* event)
{
    if (m_searching) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    // For a visible dialog the base class calls reject(), so a close outside the search ends in
    // unload() as Cancel does.
    QDialog::closeEvent(event);
}

// Replaces the plain hiding of QDialog::reject(). During a search it only leaves the request for
// keepSearching() to report.
void frmFindDuplications::reject()
{
    if (m_searching) {
        m_closeRequested = true;
        return;
    }
    unload();
}

void showFindDuplications(QWidget* owner)
{
    FormLoader::showModal<frmFindDuplications>(owner);
}

} // namespace kalvo
