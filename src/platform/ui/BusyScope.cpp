#include "platform/ui/BusyScope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

namespace kalvo {

namespace {

constexpr qint64 MinimumYieldIntervalMs = 40;

int g_depth = 0;
QElapsedTimer g_sinceLastPass;
QPointer<QObject> g_cancelControl;
// The windows of the living BusyExemptions.
QList<QPointer<QWidget>> g_exempt;

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// The widget that stands for the cancel control: the widget itself, or the button that
// shows the action on its toolbar.
bool belongsToCancelControl(QObject* target)
{
    QObject* control = g_cancelControl.data();
    if (!control || !target)
        return false;
    if (auto* button = qobject_cast<QToolButton*>(target)) {
        if (button->defaultAction() == control)
            return true;
    }
    return target == control;
}

bool isExempt(QObject* target)
{
    const auto* widget = static_cast<QWidget*>(target);
    for (const QPointer<QWidget>& window : std::as_const(g_exempt)) {
        if (window && (window == widget || window->isAncestorOf(widget)))
            return true;
    }
    return false;
}

// Swallows input and close requests for everything but the cancel control and the exempt
// windows while busy.
class BusyFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (g_depth == 0 || !isInputEvent(event->type()) || !watched->isWidgetType() || isExempt(watched))
            return false;
        if (event->type() != QEvent::Close && belongsToCancelControl(watched))
            return false;
        event->ignore();
        return true;
    }
};

BusyFilter* g_filter = nullptr;

} // namespace

BusyScope::BusyScope()
{
    if (g_depth++ > 0)
        return;
    // The first yield of a loop always lets events through.
    g_sinceLastPass.invalidate();
    if (qApp) {
        if (!g_filter)
            g_filter = new BusyFilter;
        qApp->installEventFilter(g_filter);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

BusyScope::~BusyScope()
{
    if (--g_depth > 0)
        return;
    if (qApp && g_filter) {
        qApp->removeEventFilter(g_filter);
        QApplication::restoreOverrideCursor();
    }
}

BusyExemption::BusyExemption(QWidget* window)
    : m_window(window)
{
    g_exempt.push_back(m_window);
    if (isBusy() && qApp) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_arrow = true;
    }
}

BusyExemption::~BusyExemption()
{
    // The window may be gone already: then its entry is a null pointer.
    g_exempt.removeOne(m_window);
    if (m_arrow)
        QApplication::restoreOverrideCursor();
}

bool isBusy()
{
    return g_depth > 0;
}

void yieldToWindowSystem()
{
    // A pass of the event loop repaints the window, which costs milliseconds; loops that
    // yield every hundred files would spend most of their time there. The window stays
    // responsive when it gets a pass every few hundredths of a second.
    if (!qApp || (g_sinceLastPass.isValid() && g_sinceLastPass.elapsed() < MinimumYieldIntervalMs))
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_sinceLastPass.start();
}

void setBusyCancelControl(QObject* control)
{
    g_cancelControl = control;
}

} // namespace kalvo
