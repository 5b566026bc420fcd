/*
 * Shows a small window that leads through three steps and passes its commands to the registered
 * AssistantCommands. The constructor makes the controls once, formLoad translates, sizes and
 * places the window, and setStep then decides which controls are seen and enabled. OK and the open
 * files link hide the window while their command runs, then ask isUnloading before they show it
 * again; taking and rejecting leave it standing. The flag m_keepInFront links bringToFront,
 * changeEvent and stepBack, so that an activation of the main window does not at once push the
 * assistant behind it.
 */
#include "dialogs/ui/frmAssistant.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/settings_catalogue.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/window_order.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Null while no main window is registered, so the code below tests it before use. Without it the
// row count is taken as zero, and formLoad starts at step 1.
AssistantCommands* registeredCommands = nullptr;

constexpr int DesignWidthTwips = 10860;
constexpr int DesignHeightTwips = 2004;
const QColor CurrentColour(192, 0, 0);
const QColor MarkerGrey(0xC0, 0xC0, 0xC0);
const QColor TitleGrey(70, 70, 70);

// The command each entry of cmbAction carries out, in the order of the main window's
// rename menu; the undo and the step-3 entries follow.
const QStringList& entryCommands()
{
    // The place in this list is the index in cmbAction, and it does not follow the numbers in the
    // names: entry 2 runs mnuRename09 and entry 3 mnuRename03. mnuUndo stands at index 11, which
    // is UndoEntry; TakeStepEntry, 12, lies past the end and is handled by cmdOK_Click itself. An
    // entry inserted before the undo shifts both constants.
    static const QStringList commands {"mnuRename01", "mnuRename02", "mnuRename09", "mnuRename03",
        "mnuRename04", "mnuRename05", "mnuRename06", "mnuRename07", "mnuRename08", "mnuRename10",
        "mnuRenameStructure", "mnuUndo"};
    return commands;
}

// A stored edge is taken when at least 500 twips of the window stay on the screen.
int placedEdge(int stored, int extent, int screenExtent)
{
    // A window 10860 twips wide on a screen of 19200 keeps edges from -10360 to 18699; -10361 or
    // 18700 gives 0. Each edge is judged alone, so a refused left edge leaves a good top edge in
    // use.
    return stored >= 500 - extent && stored < screenExtent - 500 ? stored : 0;
}

// A filled circle, the marker of one step.
class StepMarker final : public QWidget {
public:
    explicit StepMarker(QWidget* parent)
        : QWidget(parent)
    {
        // A fixed size takes effect on the geometry at once, so buildMarkers can lay the number
        // over rect() before a layout has run.
        setFixedSize(24, 24);
    }

    void setColour(const QColor& colour)
    {
        m_colour = colour;
        // setStep changes the colour of markers that are already on the screen, so a repaint has
        // to be asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        // One pixel of margin on each side keeps the smoothed edge inside the widget, which leaves
        // a circle 22 pixels wide.
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }

private:
    QColor m_colour = MarkerGrey;
};

QLabel* linkLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

void setAssistantCommands(AssistantCommands* commands)
{
    registeredCommands = commands;
}

frmAssistant::frmAssistant()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmAssistant"))
{
    // Qt does not delete the object when the window closes, so a handler can still ask isUnloading
    // after a command that closed it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
}

QWidget* frmAssistant::buildMarkers()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* titles[] = {"lblStepOpenFiles", "lblStepRename", "lblStepTake"};
    for (int i = 1; i <= 3; ++i) {
        auto* marker = new StepMarker(row);
        // Control indexes run from 1 and array places from 0, so marker 1 is m_shape[0]. The
        // number label is a child of its marker and moves with it.
        m_shape[i - 1] = addControl(static_cast<QWidget*>(marker), QStringLiteral("Shape1"), i);
        auto* number = addControl(new QLabel(QString::number(i), marker), QStringLiteral("lbl1"), i);
        number->setAlignment(Qt::AlignCenter);
        number->setGeometry(marker->rect());
        number->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        m_lblStep[i - 1] = addControl(new QLabel(row), QStringLiteral("lblStep"), i);
        setControlTag(m_lblStep[i - 1], QString::fromLatin1(titles[i - 1]));
        layout->addWidget(marker);
        layout->addWidget(m_lblStep[i - 1]);
        layout->addSpacing(24);
    }
    layout->addStretch(1);
    return row;
}

// One page per step in one place; a page keeps the room of its controls while they are
// hidden, so that the window is sized for its widest step.
QWidget* frmAssistant::buildSteps()
{
    m_steps = new QStackedWidget(this);
    auto page = [this](std::initializer_list<QWidget*> controls) {
        auto* widget = new QWidget(m_steps);
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* control : controls) {
            // The controls were created under the window itself; the page becomes their parent, so
            // that changing the page shows or hides them together.
            control->setParent(widget);
            QSizePolicy policy = control->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            control->setSizePolicy(policy);
            layout->addWidget(control);
            // The gap sets the take pair apart from the reject pair that follows it.
            if (control == m_lblTakeChanges)
                layout->addSpacing(24);
        }
        layout->addStretch(1);
        m_steps->addWidget(widget);
    };
    m_lblOpenFiles = addControl(linkLabel(this), "lblOpenFiles");
    m_lblRenamingAction = addControl(new QLabel(this), "lblRenamingAction");
    m_cmbAction = addControl(new QComboBox(this), "cmbAction");
    m_cmbAction->setMinimumWidth(twipsToPixels(3600));
    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    m_imgTakeChanges = new QLabel(this);
    controls().add(m_imgTakeChanges, QStringLiteral("imgTakeChanges"), -1, ControlKind::Other);
    m_lblTakeChanges = addControl(linkLabel(this), "lblTakeChanges");
    m_imgRejectChanges = new QLabel(this);
    controls().add(m_imgRejectChanges, QStringLiteral("imgRejectChanges"), -1, ControlKind::Other);
    m_lblRejectChanges = addControl(linkLabel(this), "lblRejectChanges");
    page({m_lblOpenFiles});
    page({m_lblRenamingAction, m_cmbAction, m_cmdOK});
    page({m_imgTakeChanges, m_lblTakeChanges, m_imgRejectChanges, m_lblRejectChanges});
    for (QLabel* link :
        {m_lblOpenFiles, m_imgTakeChanges, m_lblTakeChanges, m_imgRejectChanges, m_lblRejectChanges}) {
        link->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter turns a mouse release on these into the
        // command.
        link->installEventFilter(this);
    }
    return m_steps;
}

void frmAssistant::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildMarkers());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildSteps(), 1);
    m_cmdBack = addControl(new QPushButton(this), "cmdBack");
    m_cmdNext = addControl(new QPushButton(this), "cmdNext");
    m_cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    // The buttons keep their places from step to step.
    QSizePolicy keepRoom = m_cmdBack->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_cmdBack->setSizePolicy(keepRoom);
    for (QPushButton* button : {m_cmdBack, m_cmdNext, m_cmdHelp})
        bottom->addWidget(button);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // setStep hides Back in step 1 and Next in step 3, so the buttons stay within 1 to 3.
    connect(m_cmdNext, &QPushButton::clicked, this, [this] { setStep(intCurrentStep + 1); });
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { setStep(intCurrentStep - 1); });
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(formName()); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // This signal also comes when code fills the list or sets its index, so the OK button follows
    // those changes too.
    connect(m_cmbAction, &QComboBox::currentIndexChanged, this, [this] { cmbAction_Click(); });
}

void frmAssistant::formLoad()
{
    // The order matters: the texts have to be in place before sizeHint measures them, and
    // placeWindow needs the final width and height.
    setLanguage(*this);
    setStandardButtons(*this);
    paintGradient(this, GradientBlue, GradientWhite);
    // The window keeps its design size unless its widest step needs more room in this language.
    const QSize design(twipsToPixels(DesignWidthTwips), twipsToPixels(DesignHeightTwips));
    setFixedSize(design.expandedTo(sizeHint()));
    placeWindow();
    if (registeredCommands) {
        const int side = m_cmdOK->sizeHint().height();
        m_imgTakeChanges->setPixmap(
            registeredCommands->toolbarPicture(QStringLiteral("TakeChanges")).pixmap(side));
        m_imgRejectChanges->setPixmap(
            registeredCommands->toolbarPicture(QStringLiteral("RejectChanges")).pixmap(side));
    }
    // With files already listed there is nothing to do in step 1, so the window opens at step 2.
    setStep(registeredCommands && registeredCommands->listRowCount() > 0 ? 2 : 1);
}

void frmAssistant::placeWindow()
{
    // Without a screen an area of 1280 by 800 stands in, so that the edge test still has numbers
    // to work with. Stored places are in twips: the sizes are converted for the test and the
    // result is turned back into pixels.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = shownOn ? shownOn->geometry() : QRect(0, 0, 1280, 800);
    const int left
        = placedEdge(Settings::assistantLeft(), pixelsToTwips(width()), pixelsToTwips(area.width()));
    const int top
        = placedEdge(Settings::assistantTop(), pixelsToTwips(height()), pixelsToTwips(area.height()));
    moveFrameTo(QPoint(twipsToPixels(left), twipsToPixels(top)));
}

// Hides all step controls and shows those of the wanted step again, so that nothing of the earlier
// step is left over. A number outside 1 to 3 shows no step controls and keeps the page, but is
// still noted in intCurrentStep. Calling it again for the current step refreshes the enabled
// states.
void frmAssistant::setStep(int intStep)
{
    for (int i = 1; i <= 3; ++i) {
        const bool current = i == intStep;
        static_cast<StepMarker*>(m_shape[i - 1])->setColour(current ? CurrentColour : MarkerGrey);
        QLabel* title = m_lblStep[i - 1];
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, current ? CurrentColour : TitleGrey);
        title->setPalette(palette);
        QFont font = title->font();
        font.setBold(current);
        title->setFont(font);
    }
    for (QWidget* control :
        std::initializer_list<QWidget*> {m_cmbAction, m_cmdBack, m_cmdNext, m_cmdOK, m_imgTakeChanges,
            m_imgRejectChanges, m_lblOpenFiles, m_lblRejectChanges, m_lblRenamingAction, m_lblTakeChanges})
        control->hide();
    if (intStep >= 1 && intStep <= 3)
        m_steps->setCurrentIndex(intStep - 1);
    const bool canTake
        = registeredCommands && registeredCommands->isMenuItemEnabled(QStringLiteral("mnuTakeChanges"));
    if (intStep == 1) {
        m_cmdNext->show();
        m_lblOpenFiles->show();
        // Going on from here needs at least one listed file; going on from step 2 needs changes
        // that can be taken.
        m_cmdNext->setEnabled(registeredCommands && registeredCommands->listRowCount() > 0);
    } else if (intStep == 2) {
        for (QWidget* control :
            std::initializer_list<QWidget*> {m_cmbAction, m_cmdBack, m_cmdNext, m_cmdOK, m_lblRenamingAction})
            control->show();
        m_cmdNext->setEnabled(canTake);
        m_cmbAction->setFocus();
    } else if (intStep == 3) {
        m_cmdBack->show();
        for (QWidget* control : std::initializer_list<QWidget*> {
                 m_imgTakeChanges, m_imgRejectChanges, m_lblTakeChanges, m_lblRejectChanges})
            control->show();
        enableTakeStep(canTake);
    }
    intCurrentStep = intStep;
}

// The two entries past the renaming dialogs follow menu items of the main window. Every other
// index is allowed, also -1 for no choice, for which cmdOK_Click runs no command.
bool frmAssistant::okAllowed(int entry) const
{
    if (entry == UndoEntry)
        return registeredCommands && registeredCommands->isMenuItemEnabled(QStringLiteral("mnuUndo"));
    if (entry == TakeStepEntry)
        return registeredCommands && registeredCommands->isMenuItemEnabled(QStringLiteral("mnuTakeChanges"));
    return true;
}

void frmAssistant::cmbAction_Click()
{
    m_cmdOK->setEnabled(okAllowed(m_cmbAction->currentIndex()));
}

void frmAssistant::enableNextAsTakeChanges()
{
    m_cmdNext->setEnabled(
        registeredCommands && registeredCommands->isMenuItemEnabled(QStringLiteral("mnuTakeChanges")));
}

void frmAssistant::bringToFront()
{
    show();
    // Set before the window is raised, because the activation that follows clears it again in
    // changeEvent.
    m_keepInFront = true;
    bringWindowToFront(this);
}

// The first call after bringToFront just uses up the flag, and the next one lowers the window. If
// the assistant became active in between, changeEvent has already cleared the flag and the first
// call lowers it.
void frmAssistant::stepBack()
{
    if (m_keepInFront)
        m_keepInFront = false;
    else
        sendWindowToBack(this);
}

void frmAssistant::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes for gaining and for losing activation, so isActiveWindow picks out
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_keepInFront = false;
}

// The dialogs opened meanwhile are not covered by the assistant: it hides while they run.
void frmAssistant::cmdOK_Click()
{
    const int entry = m_cmbAction->currentIndex();
    hide();
    enableNextAsTakeChanges();
    if (entry == TakeStepEntry)
        setStep(3);
    else if (registeredCommands && entry >= 0 && entry < entryCommands().size())
        registeredCommands->runCommand(entryCommands()[entry]);
    // The main window may have closed the assistant meanwhile.
    if (isUnloading())
        return;
    // The command may have changed what can be undone or taken, so OK is judged anew for the same
    // entry.
    cmbAction_Click();
    bringToFront();
    enableNextAsTakeChanges();
    // isVisible can be true only now that bringToFront has shown the window. In step 3 Next stays
    // hidden and gets no focus.
    if (m_cmdNext->isEnabled() && m_cmdNext->isVisible())
        m_cmdNext->setFocus();
}

void frmAssistant::lblOpenFiles_Click()
{
    hide();
    if (registeredCommands)
        registeredCommands->runCommand(QStringLiteral("mnuOpenFile"));
    if (isUnloading())
        return;
    // The command returns no result, so the row count tells whether there are files to go on with.
    m_cmdNext->setEnabled(registeredCommands && registeredCommands->listRowCount() > 0);
    bringToFront();
    if (m_cmdNext->isEnabled())
        m_cmdNext->setFocus();
}

void frmAssistant::enableTakeStep(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*> {
             m_imgTakeChanges, m_imgRejectChanges, m_lblTakeChanges, m_lblRejectChanges})
        control->setEnabled(enabled);
}

void frmAssistant::takeOrReject(const QString& command)
{
    // The take label answers for all four controls, as enableTakeStep switches them together.
    if (!registeredCommands || !m_lblTakeChanges->isEnabled())
        return;
    registeredCommands->runCommand(command);
    if (!isUnloading())
        enableTakeStep(registeredCommands->isMenuItemEnabled(QStringLiteral("mnuTakeChanges")));
}

bool frmAssistant::eventFilter(QObject* watched, QEvent* event)
{
    // The cast to QMouseEvent holds just for mouse events, so the type is tested before the
    // button. Other events go on unhandled, and the labels still paint themselves.
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // A press that slides off the link does not follow it.
    if (!static_cast<QWidget*>(watched)->rect().contains(
            static_cast<QMouseEvent*>(event)->position().toPoint()))
        return true;
    if (watched == m_lblOpenFiles)
        lblOpenFiles_Click();
    else if (watched == m_lblTakeChanges || watched == m_imgTakeChanges)
        takeOrReject(QStringLiteral("takeChanges"));
    else if (watched == m_lblRejectChanges || watched == m_imgRejectChanges)
        takeOrReject(QStringLiteral("mnuRejectChanges"));
    // Returning true ends the release here, so the label itself does not receive it.
    return true;
}

void frmAssistant::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelpTopic(formName());
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAssistant::formUnload()
{
    // A settings file that refuses the values does not keep the window open.
    const QPoint place = framePlace();
    // The corner of the frame is stored, not that of the content, to match moveFrameTo in
    // placeWindow.
    static_cast<void>(Settings::setAssistantPosition(pixelsToTwips(place.x()), pixelsToTwips(place.y())));
    if (registeredCommands)
        registeredCommands->assistantClosed();
}

} // namespace kalvo
