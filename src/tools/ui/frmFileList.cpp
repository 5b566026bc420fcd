/*
 * Exports the files of the apply scope, either as a list on the clipboard or as a CSV file of
 * chosen elements. The Tag decides which: it selects the frame shown and names the section for
 * texts and settings, so it has to be set before prepare runs. prepare fills the controls from the
 * settings and copies the participating rows into m_lstTmpFiles, which both exports read instead
 * of the live list. OK first saves the choice and then exports; if the CSV export stops early,
 * prepare runs again and brings that saved choice back.
 */
#include "tools/ui/frmFileList.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/language.h"
#include "app/main_window_texts.h"
#include "app/settings_store.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "controls/ui/PictureButton.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "core/csv.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

// Holds an element's key beside its visible description, so saving and exporting do not depend on
// the language of the text.
constexpr int KeyRole = Qt::UserRole;
// Proposed as the file name until a successful export has stored a lastPath.
const QString DefaultOutputName = QStringLiteral("Kalvo_Output.csv");

QString message(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}

void warn(const QString& text)
{
    prompts().ask(
        {text, message("msgCapAttention"), PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
}

QFrame* borderlessFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

} // namespace

frmFileList::frmFileList()
    : QDialog(nullptr,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmFileList"))
{
    setModal(true);
    // Gives the window a usable section name from the start; showFileList replaces it with the tag
    // of the wanted mode.
    setTag(formName());
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(buildFileListFrame());
    layout->addWidget(buildInfoFrame());
    layout->addLayout(buildButtons());
}

QFrame* frmFileList::buildFileListFrame()
{
    m_frameFileList = addControl(borderlessFrame(this), "frameFileList");
    auto* frameOutput = addControl(new QGroupBox(m_frameFileList), "frameOutput");
    m_optOutputFileName = addControl(new QRadioButton(frameOutput), "optOutputFileName");
    m_optOutputFullPath = addControl(new QRadioButton(frameOutput), "optOutputFullPath");
    m_optOutputPathOnce = addControl(new QRadioButton(frameOutput), "optOutputPathOnce");
    m_chkOutputSize = addControl(new QCheckBox(frameOutput), "chkOutputSize");
    m_chkOutputCDate = addControl(new QCheckBox(frameOutput), "chkOutputCDate");
    m_chkOutputMDate = addControl(new QCheckBox(frameOutput), "chkOutputMDate");
    m_optOutputFullPath->setChecked(true);
    auto* output = new QVBoxLayout(frameOutput);
    for (QWidget* control : std::initializer_list<QWidget*> {m_optOutputFileName, m_optOutputFullPath,
             m_optOutputPathOnce, m_chkOutputSize, m_chkOutputCDate, m_chkOutputMDate})
        output->addWidget(control);
    // Index 3 puts the gap after the three path options and before the three check boxes.
    output->insertSpacing(3, 8);

    // Radio buttons exclude each other among siblings of one parent. The separate group box keeps
    // the format choice from clearing the output choice.
    auto* frameFormat = addControl(new QGroupBox(m_frameFileList), "frameFormat");
    m_optFormatPlainText = addControl(new QRadioButton(frameFormat), "optFormatPlainText");
    m_optFormatFormattedText = addControl(new QRadioButton(frameFormat), "optFormatFormattedText");
    m_optFormatFormattedText->setChecked(true);
    auto* format = new QVBoxLayout(frameFormat);
    format->addWidget(m_optFormatPlainText);
    format->addWidget(m_optFormatFormattedText);

    auto* layout = new QVBoxLayout(m_frameFileList);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frameOutput);
    layout->addWidget(frameFormat);
    // Both frames start hidden, and prepare shows the one that fits the mode.
    m_frameFileList->hide();
    return m_frameFileList;
}

QFrame* frmFileList::buildInfoFrame()
{
    m_frameFileInfos = addControl(borderlessFrame(this), "frameFileInfos");
    auto* frameElements = addControl(new QGroupBox(m_frameFileInfos), "frameElements");
    setControlTag(frameElements, QStringLiteral("frmMP3List"));
    m_lstElements = addControl(new QListWidget(frameElements), "lstElements");
    m_lstElements->setMinimumSize(320, 260);
    m_cmdUp = addControl(detail::pictureButton(frameElements, "go-up", QStyle::SP_ArrowUp), "cmdUp");
    m_cmdDown = addControl(detail::pictureButton(frameElements, "go-down", QStyle::SP_ArrowDown), "cmdDown");
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveElement(-1); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveElement(1); });
    // Covers selection by mouse, keyboard and code alike, so the arrow buttons follow whatever row
    // becomes current.
    connect(m_lstElements, &QListWidget::currentRowChanged, this, [this] { updateArrows(); });
    // Ticking or clearing an element selects it.
    connect(m_lstElements, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { m_lstElements->setCurrentItem(item); });
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(m_cmdUp);
    arrows->addWidget(m_cmdDown);
    arrows->addStretch();
    auto* elements = new QHBoxLayout(frameElements);
    elements->addWidget(m_lstElements, 1);
    elements->addLayout(arrows);

    auto* lblSeparator = addControl(new QLabel(m_frameFileInfos), "lblSeparator");
    setControlTag(lblSeparator, QStringLiteral("frmNewNamesFromFile"));
    m_cmbSeparator = addControl(new QComboBox(m_frameFileInfos), "cmbSeparator");
    lblSeparator->setBuddy(m_cmbSeparator);
    auto* separator = new QHBoxLayout;
    separator->addWidget(lblSeparator);
    separator->addWidget(m_cmbSeparator);
    separator->addStretch();

    auto* layout = new QVBoxLayout(m_frameFileInfos);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frameElements, 1);
    layout->addLayout(separator);
    m_frameFileInfos->hide();
    return m_frameFileInfos;
}

QLayout* frmFileList::buildButtons()
{
    auto* cmdOK = addControl(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    auto* cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    // The mode is asked at the click and not when the button is built, because the Tag is still
    // the default one during construction.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        saveChoice();
        if (mode() == ExportMode::FileList)
            copyFileListToClipboard();
        else
            exportInfoListToCSV();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(helpContext()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    return buttons;
}

// Every mode other than FileList shares one help topic.
QString frmFileList::helpContext() const
{
    return mode() == ExportMode::FileList ? QStringLiteral("frmFileList") : QStringLiteral("frmInfoList");
}

void frmFileList::formActivate()
{
    prepare();
}

// Runs on each activation and again after a failed or abandoned export, so each step has to
// replace old contents rather than add to them. Control values are loaded after the lists are
// filled, since a selection needs entries to point at.
void frmFileList::prepare()
{
    // Without clearing, a second run would list the separators twice. Their order matters, as
    // exportSeparator receives only the position: 0 for the semicolon, 1 for the comma, 2 for the
    // tab.
    m_cmbSeparator->clear();
    m_cmbSeparator->addItems({QStringLiteral(";"), QStringLiteral(","), QStringLiteral("<tab>")});
    setLanguage(*this, tag());
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    const bool fileList = mode() == ExportMode::FileList;
    m_frameFileList->setVisible(fileList);
    m_frameFileInfos->setVisible(!fileList);
    QList<ExportElement> elements = exportElements(mode());
    if (!fileList) {
        const QString& settings = appState().strSettingsFile;
        // The saved order and ticks are applied to the elements before the list is filled, so
        // fillElements only has to copy them into the items.
        restoreElementChoice(elements, readIniString(tag(), QStringLiteral("ElementOrder"), settings),
            readIniString(tag(), QStringLiteral("ElementChecked"), settings));
    }
    fillElements(elements);
    loadControlValues(*this, tag(), ValuesPlace::Settings);
    // Filling the list has moved the selection along, because each change to an item selects it,
    // so the first row is chosen again. An empty list is left without a selection.
    if (m_lstElements->count() > 0)
        m_lstElements->setCurrentRow(0);
    updateArrows();
    collectEntries();
}

void frmFileList::fillElements(const QList<ExportElement>& elements)
{
    m_lstElements->clear();
    for (const ExportElement& element : elements) {
        // Passing the list as parent inserts the item at once and gives the list ownership. The
        // calls that follow therefore already send itemChanged, and the handler makes this item
        // current.
        auto* item = new QListWidgetItem(element.description, m_lstElements);
        item->setData(KeyRole, element.key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(element.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void frmFileList::collectEntries()
{
    // Emptied before the context is checked, so that without a context no rows of an earlier run
    // are exported.
    m_lstTmpFiles.clear();
    ActionContext* context = actionContext();
    if (!context)
        return;
    const FileListStore& store = context->fileList();
    const ApplyScope scope = applyScopeOf(*context);
    const QLocale& numbers = store.numberLocale();
    for (int i = 0; i < store.rowCount(); ++i) {
        // Rows outside the apply scope are left out here, so the exports need no scope test of
        // their own.
        if (!rowTakesPart(store, scope, i))
            continue;
        const FileRow& row = store.row(i);
        // Size and dates are stored as finished texts in the list's number locale. Later changes
        // to the list do not show up in the export until prepare runs again.
        m_lstTmpFiles.push_back({row.key(), row.folder(), row.currentName(), row.text(SubItem::Size, numbers),
            row.text(SubItem::Created, numbers), row.text(SubItem::Modified, numbers)});
    }
}

// With five elements, row 0 allows only down, row 4 only up and the rows between both; -1, no
// selection, disables both. The current item is also scrolled into view, which matters after a
// move past the visible edge.
void frmFileList::updateArrows()
{
    const int row = m_lstElements->currentRow();
    m_cmdUp->setEnabled(row > 0);
    m_cmdDown->setEnabled(row >= 0 && row < m_lstElements->count() - 1);
    if (QListWidgetItem* item = m_lstElements->currentItem())
        m_lstElements->scrollToItem(item);
}

void frmFileList::moveElement(int step)
{
    const int row = m_lstElements->currentRow();
    const int target = row + step;
    // Covers a missing selection and a step beyond either end, so the item is not taken out unless
    // it has a place to go.
    if (row < 0 || target < 0 || target >= m_lstElements->count())
        return;
    // takeItem hands ownership to the caller until insertItem gives it back. The target needs no
    // correction for the removed row: moving row 2 down takes it out, the old row 3 slides to 2,
    // and inserting at 3 puts the item right behind it. Tick and key travel with the item.
    QListWidgetItem* item = m_lstElements->takeItem(row);
    m_lstElements->insertItem(target, item);
    m_lstElements->setCurrentItem(item);
    updateArrows();
}

// The choice is kept whatever the option for remembering dialog values says, and before the
// export runs, so that it comes back after a warning too.
void frmFileList::saveChoice()
{
    // A failed write is ignored here and below, so unwritable settings do not stop the export.
    static_cast<void>(saveControlValues(*this, tag(), ValuesPlace::Settings));
    if (mode() == ExportMode::FileList)
        return;
    // Unticked elements are included, so they keep their place in the order too. Both texts are
    // made from this one list and therefore describe the same sequence.
    QList<ExportElement> elements;
    for (int i = 0; i < m_lstElements->count(); ++i) {
        const QListWidgetItem* item = m_lstElements->item(i);
        elements.append({item->data(KeyRole).toString(), item->text(), item->checkState() == Qt::Checked});
    }
    const QString& settings = appState().strSettingsFile;
    static_cast<void>(
        writeIniValue(tag(), QStringLiteral("ElementOrder"), elementOrderText(elements), settings));
    static_cast<void>(
        writeIniValue(tag(), QStringLiteral("ElementChecked"), elementCheckedText(elements), settings));
}

void frmFileList::copyFileListToClipboard()
{
    FileListOptions options;
    // Full path is the fallback when neither of the other two options is checked.
    options.output = m_optOutputFileName->isChecked() ? ListOutput::FileName
        : m_optOutputPathOnce->isChecked()            ? ListOutput::PathOnce
                                                      : ListOutput::FullPath;
    options.size = m_chkOutputSize->isChecked();
    options.created = m_chkOutputCDate->isChecked();
    options.modified = m_chkOutputMDate->isChecked();
    const QString mainSection = QStringLiteral("frmMain");
    const FileListCaptions captions {getLngText(mainSection, QStringLiteral("lstColHead07")),
        getLngText(mainSection, QStringLiteral("lstColHead04")),
        getLngText(mainSection, QStringLiteral("lstColHead05"))};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FileListTexts texts = buildFileList(m_lstTmpFiles, options, captions, QDateTime::currentDateTime());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(fileListMimeData(texts,
        m_optFormatPlainText->isChecked() ? ClipboardFormat::PlainText : ClipboardFormat::FormattedText));
    QApplication::restoreOverrideCursor();
    // The controls have been read by now, and the confirmation below uses none of them, so the
    // window can go first.
    unload();
    prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText35"), mainApplyScopeText()),
        message("MsgCap14"), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok});
}

void frmFileList::exportInfoListToCSV()
{
    // Keys are gathered in the order of the list, and the same sequence goes to the reading and
    // the writing step. With A, B, C listed and B unticked, the keys are A and C.
    QStringList keys;
    for (int i = 0; i < m_lstElements->count(); ++i)
        if (m_lstElements->item(i)->checkState() == Qt::Checked)
            keys.append(m_lstElements->item(i)->data(KeyRole).toString());
    // Checked before the save dialog opens, so nobody picks a file for an export without columns.
    if (keys.isEmpty()) {
        warnAndPrepare("msgNoElementSelected");
        return;
    }
    const QString& settings = appState().strSettingsFile;
    QString proposal = readIniString(tag(), QStringLiteral("lastPath"), settings);
    if (proposal.isEmpty())
        proposal = DefaultOutputName;
    const QString path = commonDialog().ShowSave(QStringLiteral("*.csv"), this, proposal);
    // An empty path means that no file was chosen. The window then stays open with a warning.
    if (path.isEmpty()) {
        warnAndPrepare("msgNoFileSelected");
        return;
    }
    ActionContext* context = actionContext();
    const QString status = message("MsgStat06");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback puts its two numbers into the status text to show progress. Without a context
    // the export still runs, just silently.
    const QList<QStringList> rows = readInfoList(m_lstTmpFiles, keys, mode(), [&](int i, int count) {
        if (context)
            context->showStatus(fillPlaceholders(status, i, count));
    });
    const Result<void> written
        = writeCSVFile(path, rows, keys, exportSeparator(m_cmbSeparator->currentIndex()));
    // Restored before the result is examined, so that a warning does not appear under the wait
    // cursor. Each set needs exactly one restore, because Qt stacks override cursors.
    QApplication::restoreOverrideCursor();
    if (!written) {
        warn(getLngText(QStringLiteral("Messages"), QStringLiteral("msgExportNotWritten"),
            written.error().path, written.error().message));
        // The window stays open after a failed write, so another file can be tried.
        prepare();
        return;
    }
    // Stored only after a successful write, so a path that failed is not proposed next time.
    static_cast<void>(writeIniValue(tag(), QStringLiteral("lastPath"), path, settings));
    if (context)
        context->refreshPreview();
    unload();
}

// Shared way back for an export that was stopped before anything was written: the message first,
// then the controls as saved by saveChoice.
void frmFileList::warnAndPrepare(const char* messageKey)
{
    warn(getLngText(QStringLiteral("Messages"), QString::fromLatin1(messageKey), QStringLiteral("\n")));
    prepare();
}

// Handled before QDialog sees them, since it would answer Escape by closing the window. Modifiers
// are not looked at, so Shift+F1 opens the help as well.
void frmFileList::keyPressEvent(QKeyEvent* event)
{
    // Escape and F1 open the help, as in the program's other dialogs.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1) {
        showHelpTopic(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box ends up here through QDialog, so it unloads the form in the same way as Cancel.
void frmFileList::reject()
{
    unload();
}

// The mode reaches the window only as its Tag, which the rest of the class reads for its section
// names.
void showFileList(ExportMode mode, QWidget* owner)
{
    FormLoader::showModal<frmFileList>(
        owner, [mode](frmFileList& window) { window.setTag(tagOfExportMode(mode)); });
}

} // namespace kalvo
