/*
 * Builds the main window, runs the program's start-up, switches commands on and off with the state
 * of the list, and handles closing. The constructor creates the controls and helpers; formLoad
 * then restores the stored settings, sets the language, fills the preview and shows the window.
 * After that refreshPreview is the hub: undo and reject change the store and call it, and it
 * recomputes the rows and derives from the result which commands are usable. The flag boolAppInit
 * stays set during loading and makes an early close skip the layout settings and the questions.
 * Closing asks in formQueryUnload, then lets go in formUnload.
 */
#include "mainwindow/ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/language.h"
#include "app/product.h"
#include "app/settings_catalogue.h"
#include "app/settings_save.h"
#include "app/settings_store.h"
#include "app/ui/control_helpers.h"
#include "app/ui/frmOptions.h"
#include "app/ui/translate_window.h"
#include "filelist/FileListModel.h"
#include "mainwindow/ui/AssistantLink.h"
#include "mainwindow/ui/FileAdder.h"
#include "mainwindow/ui/FileListView.h"
#include "mainwindow/ui/RowPanel.h"
#include "mainwindow/ui/frmPreview.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/Prompt.h"
#include "platform/ui/BusyScope.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Sizes are in twips, 1/1440 of an inch. At 15 twips a pixel the minimum comes to about 733 by 513
// pixels.
constexpr int MinimumWidthTwips = 11000;
constexpr int MinimumHeightTwips = 7700;

// The number is padded to two digits to form the key, so 5 reads "MsgStat05" and 12 would read
// "MsgStat12".
QString statusText(int number)
{
    return getLngText(
        QStringLiteral("Messages"), QStringLiteral("MsgStat%1").arg(number, 2, 10, QChar(u'0')));
}

} // namespace

// The order of the steps matters: the member pointers start as null, so the toolbars, the list and
// the hidden controls must be built before the FileAdder is given them, and the status label must
// exist before one of its hooks can call showStatus.
frmMain::frmMain()
    : Form(this, QStringLiteral("frmMain"))
{
    // Closing leaves the object alive, so formUnload has to withdraw the window from the
    // program-wide pointers itself instead of relying on the destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_model = new FileListModel(m_store, this);
    setWindowTitle(ProductName.toString());
    resize(twipsToPixels(10080), twipsToPixels(6996));
    buildMenus();
    buildToolbars();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildList();
    buildBottomPanel();
    buildHiddenControls();
    layout->addWidget(m_list, 1);
    layout->addWidget(m_rowPanel);
    setCentralWidget(central);
    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName(QStringLiteral("Status"));
    m_scriptPanel = new QLabel(this);
    m_scriptPanel->setObjectName(QStringLiteral("Script"));
    // A script's notes name its file.
    m_scriptPanel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_statusPanel, 1);
    statusBar()->addPermanentWidget(m_scriptPanel);
    // The size requested above, 10080 by 6996 twips, is below this minimum in both directions, so
    // Qt enlarges the window here.
    setMinimumSize(twipsToPixels(MinimumWidthTwips), twipsToPixels(MinimumHeightTwips));
    setMainWindowTexts(this);
    FileAdder::Controls adding {this, button(m_btnBarLeft, QStringLiteral("CancelAction")),
        controls().get<QWidget>(QStringLiteral("FrameOpenDialog")), m_chkAll, m_chkSub};
    m_adder = std::make_unique<FileAdder>(m_store, adding,
        FileAdder::Hooks {[this](const QString& text) { showStatus(text); }, [this] { refreshPreview(); }});
    connect(m_list, &FileListView::filesDropped, m_adder.get(), &FileAdder::addDroppedPaths);
    m_assistant = std::make_unique<AssistantLink>(*this);
    wireCommands();
}

// Takes back what other parts of the program hold of this window while its members still exist.
// Part of it repeats formUnload, because the destructor can also run without an unload; setting
// null twice does no harm. The action context is cleared just when it is still this window, so
// that a later owner keeps its place.
frmMain::~frmMain()
{
    if (auto* preview = FormLoader::loaded<frmPreview>())
        preview->setHooks({});
    optionsHooks() = {};
    setMainWindowTexts(nullptr);
    if (actionContext() == this)
        setActionContext(nullptr);
    setBusyCancelControl(nullptr);
}

// The rest of the program's start-up runs here, in the order the window needs it.
void frmMain::formLoad()
{
    AppState& state = appState();
    // Stays set until the window is shown and the splash has been started. formQueryUnload reads
    // it so that a close in between does not write a layout that may not have been restored yet.
    state.boolAppInit = true;
    setActionContext(this);
    m_assistant->attach();
    if (mainWindowServices().initProgram)
        mainWindowServices().initProgram();
    // Tidying only drops the keys marked for removal, which read as missing either way; a
    // file that refuses it keeps its old lines, and the close tells a file that refuses writes.
    (void)compactIniFile(state.strSettingsFile);
    setWindowTitle(ProductName.toString() + u' ' + state.strVersion);
    m_settings.restoreToolbars();
    fillScriptMenu();
    Form_Resize();
    m_settings.restoreListSettings();
    m_settings.restoreWindowPlacement();
    m_settings.restoreOptions();
    // A leftover recording of an earlier run is dropped; failing to delete it stops nothing,
    // since a recording starts by resetting its step count and reports its own failure.
    if (!state.strDataPath.isEmpty())
        (void)initScriptRecording();
    // The language comes before the refresh, since the refresh fetches its status texts through
    // getLngText. The refresh in turn comes before show(), so the rows and the command states are
    // settled when the window appears; as the window is not visible yet, the refresh does not
    // activate it.
    setLanguage(*this);
    setLngalt();
    refreshPreview();
    show();
    if (state.boolAppInit && action(QStringLiteral("mnuShowSplash"))->isChecked()
        && mainWindowServices().showSplashWindow)
        mainWindowServices().showSplashWindow();
    state.boolAppInit = false;
    // The assistant opens unless the user switched it off, once the splash has gone, so
    // that it does not cover it.
    action(QStringLiteral("mnuShowAssistant"))->setChecked(Settings::showAssistant());
    m_assistant->showAfterSplash();
}

void frmMain::formActivate()
{
    Form_Resize();
}

// ActivationChange arrives both when the window gains and when it loses activation;
// isActiveWindow() keeps just the gain.
void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Form_Resize();
        m_assistant->sendBehind();
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Qt's layouts place the controls; what is left is the minimum size, to which the window
// snaps back, and nothing at all while it is minimised. On a screen smaller than the designed
// minimum the window was given a smaller one as it opened.
void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    const QSize minimum = minimumSize();
    // Each direction is raised on its own: with a minimum of 733 by 513, a window of 600 by 900
    // becomes 733 by 900. The resize leads back here through resizeEvent, where both sizes now
    // meet the minimum and the recursion ends.
    if (width() < minimum.width() || height() < minimum.height())
        resize(std::max(width(), minimum.width()), std::max(height(), minimum.height()));
}

void frmMain::showStatus(const QString& text)
{
    m_statusPanel->setText(text);
}

// Accepts null, so callers can pass the result of a lookup unchecked. A menu is switched through
// its menuAction, which greys the entry that opens it. The namespace is spelled out for the other
// controls because the plain name would find QWidget::setEnabled.
void frmMain::enableCommand(QObject* control, bool flag)
{
    if (!control)
        return;
    if (auto* menu = qobject_cast<QMenu*>(control))
        menu->menuAction()->setEnabled(flag);
    else
        kalvo::setEnabled(flag, {control});
}

// Gives null when the name is unknown or belongs to a control that is neither a menu nor an
// action; callers that use the result directly rely on the name being registered.
QAction* frmMain::action(const QString& name, int index) const
{
    QObject* control = controls().find(name, index);
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->menuAction();
    return qobject_cast<QAction*>(control);
}

// Searches the bar's actions for the first whose "key" property matches, and gives null when none
// does. The bar itself must already be built.
QAction* frmMain::button(QToolBar* bar, const QString& key) const
{
    for (QAction* candidate : bar->actions()) {
        if (candidate->property("key").toString() == key)
            return candidate;
    }
    return nullptr;
}

QString frmMain::menuCaption(const QString& menuName) const
{
    const QAction* item = action(menuName);
    return item ? item->text() : QString();
}

// An empty combo box reports index -1, which counts as the first scope, as does a box that is not
// built yet.
int frmMain::applyScopeIndex() const
{
    return m_lstApplyTo ? std::max(0, m_lstApplyTo->currentIndex()) : 0;
}

QString frmMain::applyScopeText() const
{
    return m_lstApplyTo ? m_lstApplyTo->currentText() : QString();
}

// Works in three phases: switch off what depends on rows or changes, recompute the rows, then
// switch on what the result allows. A call that arrives while one is running returns at once and
// is not made up for later.
void frmMain::refreshPreview()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_list->hideDataColumns();
    showStatus(getLngText(QStringLiteral("FrmMain"), QStringLiteral("RefreshPreview")));
    for (const char* name : {"mnuDelList", "mnuEdit", "mnuFindDuplications", "mnuSpecial", "mnuRejectChanges",
             "mnuRename", "mnuScript", "mnuTakeChanges", "mnuUndo"})
        enableCommand(controls().find(QString::fromLatin1(name)), false);
    enableCommand(m_lstApplyTo, false);
    for (const char* key : {"RunSelectedScript", "StartRecordScript", "StartRunScript"})
        enableCommand(button(m_btnbarScript, QString::fromLatin1(key)), false);
    // Opening files, the options and the image preview stay usable with an empty list. Actions
    // without a key are passed over.
    for (QAction* bar : m_btnBarMain->actions()) {
        const QString key = bar->property("key").toString();
        if (!key.isEmpty() && key != u"OpenFile" && key != u"Options" && key != u"ImgPreview")
            enableCommand(bar, false);
    }

    const PreviewRefreshResult result = refreshPreviewRows(m_store, m_list->viewStyle());
    m_model->setProperty("changedRows", result.lngChanged);
    // The store's sort key is one below the column number, so key 1 marks column 2.
    markSortColumn(m_store.sortKey() + 1);
    for (const char* name : {"mnuTakeChanges", "mnuRejectChanges"})
        enableCommand(controls().find(QString::fromLatin1(name)), result.canTakeChanges());
    for (const char* key : {"TakeChanges", "RejectChanges"})
        enableCommand(button(m_btnBarMain, QString::fromLatin1(key)), result.canTakeChanges());

    // With no rows, the commands switched off above simply stay off. lstFilesDetails_Click runs in
    // both cases, so what depends on the selected row follows an emptied list too.
    if (!result.hasRows()) {
        m_lblSelectedScript->setText(statusText(5));
        lstFilesDetails_Click();
    } else {
        m_list->loadThumbnails();
        lstFilesDetails_Click();
        enableCommand(m_lstApplyTo, true);
        for (const char* name :
            {"mnuDelList", "mnuEdit", "mnuFindDuplications", "mnuSpecial", "mnuScript", "mnuRename"})
            enableCommand(controls().find(QString::fromLatin1(name)), true);
        enableCommand(button(m_btnbarScript, QStringLiteral("StartRunScript")), true);
        enableCommand(button(m_btnbarScript, QStringLiteral("StartRecordScript")),
            scriptState().intScriptRecording == 0);
        QAction* run = button(m_btnbarScript, QStringLiteral("RunSelectedScript"));
        // The button runs a script chosen from its menu, so it needs a menu with at least one
        // entry.
        enableCommand(run, run->menu() && !run->menu()->isEmpty());
        enableCommand(controls().find(QStringLiteral("mnuUndo")), result.canUndo());
        for (QAction* bar : m_btnBarMain->actions()) {
            const QString key = bar->property("key").toString();
            // The range compares text character by character: "Rename07" lies inside it, while a
            // key such as "RenameStructure" lies beyond, because S sorts after 9.
            if (key == u"DelList" || (key >= u"Rename01" && key <= u"Rename99"))
                enableCommand(bar, true);
        }
        enableCommand(button(m_btnBarMain, QStringLiteral("Undo")), result.canUndo());
    }
    showStatus(fillPlaceholders(statusText(1), result.rowCount, result.lngDirCount, result.lngChanged));
    m_assistant->keepOnStep();
    if (isVisible())
        activateWindow();
    // Every path must reach this line: a return added above it would leave the guard set, and
    // later refreshes would do nothing.
    m_refreshing = false;
}

// Asks first when the question is switched on in arrSecQuest; an answer other than Yes leaves the
// names alone. The inner block ends the busy state before the refresh starts.
void frmMain::mnuUndo_Click()
{
    if (appState().arrSecQuest[1]) {
        PromptRequest request;
        request.text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText07"));
        request.title = ProductName.toString();
        request.buttons = PromptButtons::YesNo;
        request.icon = PromptIcon::Question;
        request.defaultAnswer = PromptAnswer::Yes;
        if (prompts().ask(request) != PromptAnswer::Yes)
            return;
    }
    {
        BusyScope busy;
        undoNewNames(m_store);
    }
    refreshPreview();
}

// Unlike undo, the question defaults to No, so a hasty Enter does not throw away the pending
// names.
void frmMain::mnuRejectChanges_Click()
{
    if (appState().arrSecQuest[3]) {
        PromptRequest request;
        request.text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText04"));
        request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgCap04"));
        request.buttons = PromptButtons::YesNo;
        request.icon = PromptIcon::Question;
        request.defaultAnswer = PromptAnswer::No;
        if (prompts().ask(request) != PromptAnswer::Yes)
            return;
    }
    rejectNewNames(m_store);
    refreshPreview();
}

void frmMain::addFileToList(const QString& path)
{
    m_adder->addFileToList(path);
}

void frmMain::openListFile(const QString& path)
{
    m_adder->openListFile(path);
}

// Setting cancel keeps the window open. The save steps share one SettingsSave, and tell() is
// called once on each path that has saved something.
void frmMain::formQueryUnload(bool& cancel)
{
    // A loop that yields must finish first; closing now would pull its rows away.
    if (isBusy()) {
        cancel = true;
        return;
    }
    const bool starting = appState().boolAppInit;
    SettingsSave save;
    if (!starting) {
        m_settings.saveLayoutSettings(save);
        if (scriptState().intScriptRecording != 0) {
            PromptRequest request;
            request.text = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText30"));
            request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgCap11"));
            request.buttons = PromptButtons::YesNoCancel;
            request.icon = PromptIcon::Question;
            request.defaultAnswer = PromptAnswer::Cancel;
            // Cancel keeps the window open, though the layout is saved by then, hence the tell()
            // before leaving. Yes stops the recording through its normal command; No goes on
            // closing without that.
            const PromptAnswer answer = prompts().ask(request);
            if (answer == PromptAnswer::Cancel) {
                cancel = true;
                save.tell();
                return;
            }
            if (answer == PromptAnswer::Yes)
                mnuStopRecordScript_Click();
        }
        // This question may set cancel as well, but the remaining settings are saved either way.
        askTakeChangesAtClosing(cancel);
        m_settings.saveViewSettings(save);
    }
    m_settings.saveAlwaysSettings(save);
    save.tell();
}

// Runs once closing is settled. After it, lookups through the shared texts and the action context
// no longer reach this window, even though the object still exists.
void frmMain::formUnload()
{
    m_assistant->detach();
    FormLoader::unload<frmPreview>();
    setMainWindowTexts(nullptr);
    if (actionContext() == this)
        setActionContext(nullptr);
}

} // namespace kalvo
