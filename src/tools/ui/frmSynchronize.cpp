/*
 * Leads the user from two folder paths to a batch of file copies. Next first scans both folders
 * into collections, compares them and fills a list with one row for each entry of the comparison;
 * pressed again, it gathers the action stored in each row and runs them as one file operation.
 * m_page decides which of these steps Next takes, and Back returns to the paths from either later
 * page. The list's rows and m_comparison.rows run in the same order, which the colouring relies
 * on. Long steps report through the two status labels and yield to the window system while they
 * work.
 */
#include "tools/ui/frmSynchronize.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/folder_path.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "controls/ui/PictureButton.h"
#include "platform/file_system.h"
#include "platform/ui/BusyScope.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/palette_change.h"
#include "platform/ui/palette_ink.h"
#include "platform/ui/plain_tooltip.h"
#include "platform/ui/shell_services.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Serves both as the language file's section for this window's texts and as the settings section
// for its control values.
const QString Section = QStringLiteral("frmSynchronize");
// The designed inks of a copy's source and target.
const QColor SourceColor(0, 200, 100);
const QColor TargetColor(200, 0, 0);
// Where a result row keeps its key and its action.
constexpr int KeyRole = Qt::UserRole;
// The key sits in column 0 and the action in column 1, the column that shows its caption.
// runSyncActions reads these stored values, not the visible texts.
constexpr int ActionRole = Qt::UserRole + 1;
// The items of the result list's popup menu.
constexpr std::pair<const char*, SyncAction> PopupItems[] = {{"mnuCopyL2R", SyncAction::CopyLeftToRight},
    {"mnuCopyR2L", SyncAction::CopyRightToLeft}, {"mnuNoAction", SyncAction::None}};

QString messages(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}

QString sectionText(const char* key)
{
    return getLngText(Section, QString::fromLatin1(key));
}

} // namespace

frmSynchronize::frmSynchronize()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmSynchronize"))
{
    setModal(true);
    buildControls();
}

void frmSynchronize::buildControls()
{
    m_fraFolderSelect = buildFolderPage();

    m_fraResults = addControl(new QGroupBox(this), "fraResults");
    m_lstResult = addControl(new QTreeWidget(m_fraResults), "lstResult");
    m_lstResult->setColumnCount(3);
    m_lstResult->setRootIsDecorated(false);
    m_lstResult->setUniformRowHeights(true);
    m_lstResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstResult->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lstResult->header()->setStretchLastSection(false);
    // The inks are stored in each item and would not follow a new theme by themselves, so they are
    // worked out again for the new list background.
    whenPaletteChanges(m_lstResult, [this] { colourResults(); });
    const int widths[] = {5000, 1500, 5500};
    for (int column = 0; column < 3; ++column)
        m_lstResult->setColumnWidth(column, twipsToPixels(widths[column]));
    connect(m_lstResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu opens only over a row, yet its items act on the whole selection. The position
        // is relative to the viewport, not to the tree with its header, hence the mapping through
        // the viewport.
        if (m_lstResult->itemAt(at))
            m_mnuPopup1->exec(m_lstResult->viewport()->mapToGlobal(at));
    });
    (new QVBoxLayout(m_fraResults))->addWidget(m_lstResult);
    m_fraResults->hide();

    m_lblPleaseWait = addControl(new QLabel(this), "lblPleaseWait");
    m_lblPleaseWait->setAlignment(Qt::AlignCenter);
    m_lblPleaseWait->setWordWrap(true);
    QFont bold = m_lblPleaseWait->font();
    bold.setBold(true);
    m_lblPleaseWait->setFont(bold);
    m_lblPleaseWait->hide();

    auto* cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    connect(cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(helpContext()); });

    auto* statusBar1 = addControl(new QStatusBar(this), "statusBar1");
    statusBar1->setSizeGripEnabled(false);
    m_process1 = new QLabel(statusBar1);
    m_process1->setObjectName(QStringLiteral("Process1"));
    m_process2 = new QLabel(statusBar1);
    m_process2->setObjectName(QStringLiteral("Process2"));
    statusBar1->addWidget(m_process1, 1);
    statusBar1->addWidget(m_process2, 1);

    auto* pages = new QGridLayout;
    // The three widgets share one grid cell, so a page is turned by hiding one and showing
    // another. Two left visible would be drawn over each other.
    pages->addWidget(m_fraFolderSelect, 0, 0);
    pages->addWidget(m_fraResults, 0, 0);
    pages->addWidget(m_lblPleaseWait, 0, 0);
    pages->addWidget(cmdHelp, 0, 1, Qt::AlignTop);
    pages->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    // Without outer margins the button bar and the status bar reach the window's edges; the pages
    // keep theirs through their own layout.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* page = new QWidget(this);
    page->setLayout(pages);
    layout->addWidget(page, 1);
    layout->addWidget(buildButtonBar());
    layout->addWidget(statusBar1);
    buildHiddenControls();
}

QGroupBox* frmSynchronize::buildFolderPage()
{
    auto* frame = addControl(new QGroupBox(this), "fraFolderSelect");
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < 2; ++i) {
        // The arrays count from 0, but the control names and language keys count from 1:
        // m_lblDir[0] goes with "lblFolder1".
        m_lblDir[i] = addControl(new QLabel(frame), "lblDir", i + 1);
        setControlTag(m_lblDir[i], QStringLiteral("lblFolder%1").arg(i + 1));
        m_lblDir[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_txtPath[i] = addControl(new QLineEdit(frame), "txtPath", i + 1);
        m_lblDir[i]->setBuddy(m_txtPath[i]);
        auto* cmdSelPath = addControl(
            detail::pictureButton(frame, "folder-open", QStyle::SP_DirOpenIcon), "cmdSelPath", i + 1);
        setControlTag(cmdSelPath, QStringLiteral("cmdSelPath|frmSelAction"));
        // No path may be set until buildButtonBar has run, because each change of text calls
        // checkPaths, which uses both path fields and m_cmdNext.
        connect(m_txtPath[i], &QLineEdit::textChanged, this, [this] { checkPaths(); });
        connect(cmdSelPath, &QPushButton::clicked, this, [this, i] { cmdSelPath_Click(i); });
        grid->addWidget(m_lblDir[i], i, 0);
        grid->addWidget(m_txtPath[i], i, 1);
        grid->addWidget(cmdSelPath, i, 2);
    }
    m_chkIncludeSubFolders = addControl(new QCheckBox(frame), "chkIncludeSubFolders");
    grid->addWidget(m_chkIncludeSubFolders, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

QWidget* frmSynchronize::buildButtonBar()
{
    auto* picButtonsBottom = addControl(new QWidget(this), "picButtonsBottom");
    // A plain child widget does not paint its own background by default; without this the palette
    // set in formLoad would have no effect on the bar.
    picButtonsBottom->setAutoFillBackground(true);
    m_cmdBack = addControl(new QPushButton(picButtonsBottom), "cmdBack");
    m_cmdNext = addControl(new QPushButton(picButtonsBottom), "cmdNext");
    auto* cmdCancel = addControl(new QPushButton(picButtonsBottom), "cmdCancel");
    m_cmdBack->setEnabled(false);
    m_cmdNext->setEnabled(false);
    m_cmdNext->setDefault(true);
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(m_cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    auto* buttons = new QHBoxLayout(picButtonsBottom);
    buttons->addStretch();
    buttons->addWidget(m_cmdBack);
    buttons->addWidget(m_cmdNext);
    buttons->addWidget(cmdCancel);
    return picButtonsBottom;
}

// Labels that only carry texts of the language file, and the result list's popup menu.
void frmSynchronize::buildHiddenControls()
{
    for (const char* name :
        {"actionNo", "actionCopy", "stateNA", "stateOlder", "stateSmaller", "stateBigger", "stateNewer"})
        addControl(new QLabel(this), QString::fromLatin1(name))->hide();
    m_mnuPopup1 = new QMenu(this);
    m_mnuPopup1->setObjectName(QStringLiteral("mnuPopup1"));
    for (const auto& [name, action] : PopupItems) {
        // The item has no text yet: its caption is made from labels that setLanguage fills in
        // formLoad.
        QAction* item = addControl(m_mnuPopup1->addAction(QString()), QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [this, action] { setSyncAction(action); });
    }
}

void frmSynchronize::formLoad()
{
    // The language comes first, since the menu captions below are put together from the translated
    // texts of hidden labels.
    setLanguage(*this);
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    auto* bar = controls().get<QWidget>(u"picButtonsBottom");
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
    bar->setPalette(palette);
    m_lstResult->setHeaderLabels({QString(), sectionText("lstColHead02"), QString()});
    for (const auto& [name, action] : PopupItems)
        controls().get<QAction>(QString::fromLatin1(name))->setText(actionCaption(action));
    setPageSize(7260, 3200);
    loadControlValues(*this, Section, ValuesPlace::Settings);
    // Called directly as well, so that Next is right even if restoring the values changed neither
    // path and no textChanged was emitted.
    checkPaths();
}

// The settings are kept however the window closes, whatever the option for dialogs says.
void frmSynchronize::formUnload()
{
    // The result is dropped, so a failed save shows no message here and does not hold up the
    // closing.
    static_cast<void>(saveControlValues(*this, Section, ValuesPlace::Settings));
}

// Builds the caption from the hidden labels, so it needs setLanguage to have run. A label text of
// "Copy %1" gives "Copy --->" for left to right and "Copy <---" for the other direction; text
// without "%1" gives the same caption for both.
QString frmSynchronize::actionCaption(SyncAction action) const
{
    if (action == SyncAction::None)
        return controls().get<QLabel>(u"actionNo")->text();
    QString caption = controls().get<QLabel>(u"actionCopy")->text();
    return caption.replace(QStringLiteral("%1"),
        action == SyncAction::CopyLeftToRight ? QStringLiteral("--->") : QStringLiteral("<---"));
}

// Fixes the window at the given size, or at the layout's minimum where that is larger, so that
// long translations still fit. The layout is activated first because pages have just been shown or
// hidden and its old minimum would be out of date.
void frmSynchronize::setPageSize(int widthTwips, int heightTwips)
{
    layout()->activate();
    setFixedSize(QSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips)).expandedTo(minimumSizeHint()));
}

void frmSynchronize::checkPaths()
{
    // Both folders must exist before Next can be pressed. This runs at every typed character, so
    // Next may go on and off while a path is being entered.
    m_cmdNext->setEnabled(folderExists(m_txtPath[0]->text()) && folderExists(m_txtPath[1]->text()));
}

void frmSynchronize::cmdSelPath_Click(int index)
{
    FolderBrowserOptions options;
    options.statusLine = true;
    options.newStyle = true;
    const QString chosen = browseForFolder(messages("MsgText22"), m_txtPath[index]->text(), this, options);
    // An empty answer leaves the old path as it was. A new one reaches checkPaths through
    // textChanged.
    if (!chosen.isEmpty())
        m_txtPath[index]->setText(chosen);
}

void frmSynchronize::cmdNext_Click()
{
    if (m_page == Page::FolderSelect) {
        {
            BusyScope busy;
            m_lblPleaseWait->setText(sectionText("lblPleaseWait1"));
            m_lblPleaseWait->show();
            m_fraFolderSelect->hide();
            // The scans yield to the window system, so a second click on Next could otherwise
            // start another comparison inside this one. Back is already disabled on this page.
            m_cmdNext->setEnabled(false);
            compareFolders();
            fillSyncResults();
        }
        m_lblPleaseWait->hide();
        m_fraResults->show();
        // The list needs a wider window: its columns take 5000 + 1500 + 5500 = 12000 twips of the
        // 13260.
        setPageSize(13260, 6000);
        m_cmdBack->setEnabled(true);
        m_cmdNext->setEnabled(true);
        m_page = Page::Results;
        return;
    }
    // On the Finished page Next has nothing left to do; a new run starts with Back.
    if (m_page != Page::Results)
        return;
    setPageSize(7260, 3200);
    m_lblPleaseWait->setText(sectionText("lblPleaseWait2"));
    m_lblPleaseWait->show();
    m_fraResults->hide();
    m_cmdNext->setEnabled(false);
    // Set before the copying starts, so that a further call while it runs ends at the check above
    // instead of copying again.
    m_page = Page::Finished;
    runSyncActions();
    m_lblPleaseWait->setText(sectionText("lblFinished"));
}

// Can be reached from the results or from the finished text, so both are hidden. The old rows stay
// in the hidden list until the next comparison refills it, and checkPaths sets Next again, as the
// folders may have changed on disk meanwhile.
void frmSynchronize::cmdBack_Click()
{
    m_cmdBack->setEnabled(false);
    m_fraResults->hide();
    m_lblPleaseWait->hide();
    setPageSize(7260, 3200);
    m_fraFolderSelect->show();
    m_page = Page::FolderSelect;
    checkPaths();
}

// Scanning and comparing keep the interface thread busy, so a new text would not be painted until
// they end. Yielding after each one lets it appear.
void frmSynchronize::showProgress(QLabel* panel, const QString& text)
{
    panel->setText(text);
    yieldToWindowSystem();
}

void frmSynchronize::compareFolders()
{
    // Read once, before any yielding, so that both sides are scanned to the same depth.
    const bool includeSubFolders = m_chkIncludeSubFolders->isChecked();
    scanSide(0, includeSubFolders);
    scanSide(1, includeSubFolders);
    m_process1->setText(messages("msgStat09"));
    const QString progressTemplate = messages("msgStat10");
    QElapsedTimer sincePaint;
    sincePaint.start();
    m_comparison = compareFileCollections(m_dicFiles[0], m_dicFiles[1], [&](qsizetype toSort) {
        // Reports that come sooner than the interval after the last painted one are skipped, as
        // painting each would slow the comparison. A comparison shorter than the interval shows no
        // number at all.
        if (sincePaint.elapsed() < ScanPaintMilliseconds)
            return;
        showProgress(
            m_process2, QString(progressTemplate).replace(QStringLiteral("%1"), QString::number(toSort)));
        sincePaint.restart();
    });
    // The scans served their purpose; the result holds what the list shows.
    m_dicFiles[0].clear();
    m_dicFiles[1].clear();
    m_process1->clear();
    m_process2->clear();
}

void frmSynchronize::scanSide(int side, bool includeSubFolders)
{
    // The field's name as the progress text's subject, without its access key and colon.
    QString field = withoutAccessKeys(m_lblDir[side]->text()).trimmed();
    if (field.endsWith(u':'))
        field.chop(1);
    m_process1->setText(QString(messages("msgStat07")).replace(QStringLiteral("%1"), field));
    // The path is copied before the scan and the scan uses the copy, so the keys found and the
    // later copying refer to the same folder.
    m_comparedFolders[side] = m_txtPath[side]->text();
    PacedScanProgress progress(
        [this](const QString& text) { showProgress(m_process2, text); }, [] { yieldToWindowSystem(); });
    // The collection is empty at this point: compareFolders clears both after each comparison, so
    // no files of an earlier run mix in.
    createFileCollection(m_dicFiles[side], m_comparedFolders[side], includeSubFolders, QStringLiteral("*.*"),
        progress.hooks());
    progress.finish();
}

void frmSynchronize::fillSyncResults()
{
    m_lstResult->clear();
    const QString stateNA = controls().get<QLabel>(u"stateNA")->text();
    auto word
        = [this](const char* name) { return controls().get<QLabel>(QString::fromLatin1(name))->text(); };
    QList<QTreeWidgetItem*> items;
    // Each entry becomes one item, in the same order; colourResults later pairs them by index.
    for (const SyncRow& row : m_comparison.rows) {
        QString leftWord;
        QString rightWord;
        switch (row.group) {
        case SyncGroup::LeftNewer:
        case SyncGroup::RightNewer:
            // The two words are always opposites: for LeftNewer the left side gets the
            // "stateNewer" text and the right side "stateOlder", and RightNewer swaps them.
            leftWord = word(row.group == SyncGroup::LeftNewer ? "stateNewer" : "stateOlder");
            rightWord = word(row.group == SyncGroup::LeftNewer ? "stateOlder" : "stateNewer");
            break;
        case SyncGroup::LeftBigger:
        case SyncGroup::RightBigger:
            leftWord = word(row.group == SyncGroup::LeftBigger ? "stateBigger" : "stateSmaller");
            rightWord = word(row.group == SyncGroup::LeftBigger ? "stateSmaller" : "stateBigger");
            break;
        // The remaining groups leave both words empty; describeSyncFile still receives stateNA for
        // them.
        default:
            break;
        }
        // This is only the starting choice. The user may change it through the popup menu before
        // pressing Next.
        const SyncAction action = proposedAction(row.group);
        auto* item = new QTreeWidgetItem(QStringList {describeSyncFile(row.key, row.left, leftWord, stateNA),
            actionCaption(action), describeSyncFile(row.key, row.right, rightWord, stateNA)});
        item->setData(0, KeyRole, row.key);
        item->setData(1, ActionRole, int(action));
        for (int column = 0; column < 3; ++column)
            item->setToolTip(column, plainToolTip(item->text(column)));
        items.append(item);
    }
    // The items go in together, so the tree updates once and not for every row. Colouring has to
    // follow, since it walks the rows already in the list.
    m_lstResult->addTopLevelItems(items);
    colourResults();
    m_lstResult->headerItem()->setText(0, addBackslash(m_txtPath[0]->text()));
    m_lstResult->headerItem()->setText(2, addBackslash(m_txtPath[1]->text()));
}

// A copy's inks are shaded only as far as the theme's list needs, each in its own hue: the
// target's red lighter on a dark list, the source's green darker on a light one.
void frmSynchronize::colourResults()
{
    const QColor base = m_lstResult->palette().color(QPalette::Base);
    const QColor source = readableInk(SourceColor, {base});
    const QColor target = readableInk(TargetColor, {base});
    // The list and the comparison can differ in length, because a new comparison is stored before
    // the list is refilled. With 10 old rows and 4 new entries, only the first 4 are coloured.
    const int count = std::min(m_lstResult->topLevelItemCount(), int(m_comparison.rows.size()));
    for (int i = 0; i < count; ++i) {
        // The row number is the only link to the comparison, so sorting the list would give rows
        // the wrong inks. The group decides here, not the stored action: the colours stay when the
        // user turns a copy round or drops it.
        const bool leftSource = leftIsSource(m_comparison.rows[std::size_t(i)].group);
        QTreeWidgetItem* item = m_lstResult->topLevelItem(i);
        item->setForeground(0, leftSource ? source : target);
        item->setForeground(2, leftSource ? target : source);
    }
}

// The action is kept beside its caption: two copy captions may read alike in a language.
void frmSynchronize::setSyncAction(SyncAction action)
{
    const QString caption = actionCaption(action);
    // The stored action and the caption must change together, as the copying reads the first and
    // the user sees the second.
    for (QTreeWidgetItem* item : m_lstResult->selectedItems()) {
        item->setData(1, ActionRole, int(action));
        item->setText(1, caption);
        item->setToolTip(1, caption);
    }
}

void frmSynchronize::runSyncActions()
{
    std::vector<SyncChoice> choices;
    // Every row is handed on, those set to no action included; syncCopyRequest turns the choices
    // into the request.
    for (int i = 0; i < m_lstResult->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_lstResult->topLevelItem(i);
        choices.push_back(
            {item->data(0, KeyRole).toString(), static_cast<SyncAction>(item->data(1, ActionRole).toInt())});
    }
    const FileOperationRequest request = syncCopyRequest(m_comparedFolders[0], m_comparedFolders[1], choices);
    // With nothing to copy no progress window opens, and the caller goes straight on to the
    // finished text.
    if (request.sources.isEmpty())
        return;
    FileOperationDialog progress(this);
    showFailures(progress.run(request));
}

void frmSynchronize::keyPressEvent(QKeyEvent* event)
{
    // Escape and F1 open the help, as in the program's other dialogs.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing by the title bar arrives here through QDialog's close handling. It is led to unload,
// like Cancel, instead of merely hiding the dialog. Escape does not get this far, as keyPressEvent
// takes it for the help.
void frmSynchronize::reject()
{
    unload();
}

void showSynchronize(QWidget* owner)
{
    FormLoader::showModal<frmSynchronize>(owner);
}

} // namespace kalvo
