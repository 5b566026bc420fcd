#include "dialogs/ui/ActionDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/language.h"
#include "app/ui/control_values.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "dialogs/ActionContext.h"
#include "dialogs/ui/detail/BusyState.h"
#include "platform/Prompt.h"
#include "platform/ui/BusyScope.h"

namespace kalvo {

ActionDialog::ActionDialog(const QString& formName, ActionTraits traits)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, formName)
    , m_traits(std::move(traits))
{ }

QString ActionDialog::helpContext() const
{
    return m_traits.helpContext.isEmpty() ? formName() : m_traits.helpContext;
}

QBoxLayout* ActionDialog::createStandardButtons()
{
    m_cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    if (m_traits.applyButton == ApplyButton::Yes)
        m_cmdApply = addControl(new QPushButton(this), "cmdApply");
    m_cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    if (m_cmdApply)
        connect(m_cmdApply, &QPushButton::clicked, this, [this] { cmdApplyClick(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] { cmdHelpClick(); });

    auto* row = new QHBoxLayout;
    row->addWidget(m_cmdHelp);
    row->addStretch(1);
    row->addWidget(m_cmdOK);
    if (m_cmdApply)
        row->addWidget(m_cmdApply);
    row->addWidget(m_cmdCancel);
    setTabOrder(m_cmdOK, m_cmdApply ? m_cmdApply : m_cmdCancel);
    if (m_cmdApply)
        setTabOrder(m_cmdApply, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_cmdHelp);
    return row;
}

void ActionDialog::formLoad()
{
    // A fixed border that fits whatever the language's texts need.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    prepareBeforeTranslation();
    setLanguage(*this);
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    prepareDialog();
    if (m_traits.restoreAt != RestoreAt::FirstActivation)
        restoreValues();
}

void ActionDialog::restoreValues()
{
    const ScriptState& script = scriptState();
    if (script.intScriptMode == 1 || script.intScriptMode == 2) {
        loadControlValues(*this, QString::number(script.intScriptStep), ValuesPlace::Script);
        return;
    }
    if (script.intScriptMode == 0 && appState().boolSaveSettings
        && m_traits.restoreAt != RestoreAt::ScriptOnly && !m_traits.settingsSection.isEmpty())
        loadControlValues(*this, m_traits.settingsSection, ValuesPlace::Settings);
}

void ActionDialog::formActivate()
{
    if (!isFirstActivation())
        return;
    if (m_traits.restoreAt == RestoreAt::FirstActivation)
        restoreValues();
    const int mode = scriptState().intScriptMode;
    if (mode != 1 && mode != 2)
        return;
    setWindowTitle(getLngText(QStringLiteral("FrmScript"), QStringLiteral("FrmRunCaption"))
        + QStringLiteral(": ") + windowTitle());
    if (m_cmdOK)
        m_cmdOK->setFocus(Qt::OtherFocusReason);
    // Pressed once the dialog runs its own event loop, so that closing it ends that loop.
    if (mode == 1 && m_cmdOK)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_cmdOK->isEnabled())
                    m_cmdOK->click();
            },
            Qt::QueuedConnection);
}

bool ActionDialog::runApply()
{
    m_inputRefused = !checkInput();
    if (m_inputRefused)
        return false;
    keepValues();
    if (!readControls())
        return false;
    ActionContext* context = actionContext();
    if (!context)
        return true;
    m_engineRunning = true;
    if (m_traits.busyApply == BusyApply::Yes) {
        // Input to every window is swallowed while the engine yields.
        const BusyScope programBusy;
        const detail::BusyState busy({m_cmdApply, m_cmdOK});
        callEngine(*context);
    } else {
        callEngine(*context);
    }
    m_engineRunning = false;
    return true;
}

ApplyEnvironment ActionDialog::engineEnvironment(ActionContext& context) const
{
    ApplyEnvironment environment = applyEnvironmentOf(context);
    environment.yieldToEvents = [] { yieldToWindowSystem(); };
    return environment;
}

void ActionDialog::refuseInput(const QString& messageKey, QWidget* focus)
{
    // Nobody is there to correct the input: the step is skipped (OK closes the dialog).
    if (playsUnattended()) {
        noteSkippedStep(getLngText(QStringLiteral("Messages"), messageKey));
        return;
    }
    PromptRequest request;
    request.text = getLngText(QStringLiteral("Messages"), messageKey);
    request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgCap05"));
    request.icon = PromptIcon::Information;
    prompts().ask(request);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void ActionDialog::formQueryUnload(bool& cancel)
{
    if (m_engineRunning)
        cancel = true;
}

void ActionDialog::keepValues()
{
    const ScriptState& script = scriptState();
    Result<void> kept;
    if (appState().boolSaveSettings && script.intScriptMode == 0 && !m_traits.settingsSection.isEmpty())
        kept = saveControlValues(*this, m_traits.settingsSection, ValuesPlace::Settings);
    // A recording that silently loses a step would replay a different action later.
    if (script.intScriptRecording == 1) {
        if (Result<void> recorded
            = saveControlValues(*this, QString::number(m_traits.actionNumber), ValuesPlace::Script);
            !recorded)
            kept = recorded;
    }
    if (kept)
        return;
    tell(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgValuesNotKept"), kept.error().path,
             kept.error().message),
        PromptIcon::Warning);
}

void ActionDialog::tell(const QString& text, PromptIcon icon)
{
    if (playsUnattended()) {
        scriptState().notes.append(text);
        return;
    }
    PromptRequest request;
    request.text = text;
    request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention"));
    request.icon = icon;
    prompts().ask(request);
}

void ActionDialog::cmdOKClick()
{
    runApply();
    if (!m_inputRefused || playsUnattended())
        unload();
}

void ActionDialog::cmdApplyClick()
{
    runApply();
}

void ActionDialog::cmdCancelClick()
{
    if (!m_engineRunning)
        unload();
}

void ActionDialog::cmdHelpClick()
{
    showHelpTopic(helpContext());
}

void ActionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        cmdHelpClick();
        return;
    }
    // Escape opens the help; closing the dialog takes Cancel or the window's close button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cmdHelp && m_cmdHelp->isEnabled())
            m_cmdHelp->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A window that has just hidden itself to make room (the assistant) may still count as the
// active one until the window system says otherwise: the dialog is not made its child, which
// would open it over a hidden window, but the program's main window's.
void keepOverActiveWindow(QDialog& dialog)
{
    QWidget* active = QApplication::activeWindow();
    // A dialog closed just before (a played step that applied nothing, the assistant that
    // just hid) can still be the active window: owned by it, this one would go when it is
    // deleted, or stand over a hidden window. The visible main window takes it then.
    if (active && !active->isVisible()) {
        while (active && !active->isVisible())
            active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
        if (!active) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && qobject_cast<QMainWindow*>(window))
                    active = window;
            }
        }
    }
    if (active && active != &dialog)
        dialog.setParent(active, dialog.windowFlags());
}

} // namespace kalvo
