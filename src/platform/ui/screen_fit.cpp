#include "platform/ui/screen_fit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kalvo {

namespace {

bool isPlacedByProgram(const QWidget& window)
{
    if (!window.isWindow())
        return false;
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
        return false;
    default:
        return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    }
}

QMargins knownFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

// The frame the window system puts around the window. Before it has framed a window for the
// first time its frame is unknown; like Qt's own placement of dialogs, take the frame of a
// window already shown, the owner first.
QMargins frameOf(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    if (const QWidget* owner = window.parentWidget(); owner && !knownFrame(*owner->window()).isNull())
        return knownFrame(*owner->window());
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && !knownFrame(*other).isNull())
            return knownFrame(*other);
    }
    return {};
}

QScreen* screenOf(const QWidget& window)
{
    if (QScreen* screen = QGuiApplication::screenAt(window.geometry().center()))
        return screen;
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// Lets the window be made as small as the room, and no larger than it for now.
void shrinkInto(QWidget& window, const QSize& room)
{
    if (QLayout* layout = window.layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize)
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    if (window.minimumSize() == window.maximumSize())
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(window.size().boundedTo(room));
}

// A window that the window system has not framed yet takes a move as one of its own corner,
// and its frame would go round that corner, above and left of the place; it is asked to be
// framed at the place instead.
void moveFrame(QWidget& window, const QPoint& place)
{
    QWindow* handle = window.windowHandle();
    if (handle && handle->handle() && handle->frameMargins().isNull())
        handle->setFramePosition(place);
    else
        window.move(place);
}

// Where a window's outer rectangle goes to lie inside the area, moved no further than that.
// Should the window be larger than the area after all, its top left corner stays inside.
QPoint placeInside(const QRect& outer, const QRect& area)
{
    return QPoint(std::max(area.left(), std::min(outer.left(), area.left() + area.width() - outer.width())),
        std::max(area.top(), std::min(outer.top(), area.top() + area.height() - outer.height())));
}

bool isFramed(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && !handle->frameMargins().isNull();
}

// Reduces and moves the window into the available area of its screen.
void fitIntoScreen(QWidget& window)
{
    if (!isPlacedByProgram(window))
        return;
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    // A layout asked to fit its contents acts only when events are next processed: the size
    // it settles on is the one the window opens at.
    if (QLayout* layout = window.layout())
        layout->activate();
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room(
        area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    if (window.width() > room.width() || window.height() > room.height())
        shrinkInto(window, room);
    const QPoint placed = placeInside(QRect(window.pos(), window.size().grownBy(frame)), area);
    if (placed != window.pos())
        moveFrame(window, placed);
}

// The window's outer rectangle as it would be placed now.
QRect outerRect(const QWidget& window)
{
    return QRect(window.pos(), window.size().grownBy(frameOf(window)));
}

// Moves a shown window whose frame, with its frame's corner at `place`, leaves the available
// area back inside it, no further.
void moveBackInside(QWidget& window, const QPoint& place)
{
    if (!window.isVisible() || !isPlacedByProgram(window))
        return;
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect outer(place, window.size().grownBy(frameOf(window)));
    if (!area.contains(outer))
        moveFrame(window, placeInside(outer, area));
}

// Watches every window of the application: as the window system is about to show it, after
// the widget's own show handling (a form's activation, a message box sizing itself) and
// before anything appears on the screen; once the window system has framed a window that was
// shown before its frame was known; and whenever the program makes a shown window larger (a
// wizard's next page, a panel shown), once the growth has settled.
class ScreenFitting final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            if (QWidget* window = QWidget::find(static_cast<QWindow*>(watched)->winId()))
                fitShown(window);
        } else if (event->type() == QEvent::Move && watched->isWidgetType() && !m_unframed.empty()) {
            noteFramed(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            forget(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::Resize && !event->spontaneous() && watched->isWidgetType()) {
            // A spontaneous resize is the user's (or the window manager's) doing, and stays.
            auto* window = static_cast<QWidget*>(watched);
            const auto* resize = static_cast<const QResizeEvent*>(event);
            const bool grew = resize->size().width() > resize->oldSize().width()
                || resize->size().height() > resize->oldSize().height();
            if (grew && window->isWindow() && window->isVisible())
                fitLater(window);
        }
        return false;
    }

private:
    // A window shown before the window system framed it is fitted by a frame taken from
    // another window, or by none when none is framed yet (the first window of all), and may
    // still reach off the area in its real frame.
    void fitShown(QWidget* window)
    {
        fitIntoScreen(*window);
        forget(nullptr);
        if (isPlacedByProgram(*window) && !isFramed(*window) && !isUnframed(window))
            m_unframed.push_back({window, window->pos()});
    }

    // The window system tells where it framed a window by moving it. The window is fitted
    // again once, when its widget has taken in the frame: only moved, and only when the frame
    // round the place the program asked for leaves the area; where the user moves it later is
    // left as it is. The place the window system reports meanwhile is not judged: as a window
    // manager frames a window, a loaded machine can report it for a moment in the corner of
    // the screen, and a pull from there would win over the place it then takes.
    void noteFramed(QWidget* window)
    {
        const auto it = std::find_if(m_unframed.begin(), m_unframed.end(),
            [window](const Unframed& unframed) { return unframed.window == window; });
        if (it == m_unframed.end() || !isFramed(*window))
            return;
        const QPoint asked = it->asked;
        m_unframed.erase(it);
        QMetaObject::invokeMethod(
            this,
            [window = QPointer<QWidget>(window), asked] {
                if (window)
                    moveBackInside(*window, asked);
            },
            Qt::QueuedConnection);
    }

    bool isUnframed(const QWidget* window) const
    {
        return std::any_of(m_unframed.begin(), m_unframed.end(),
            [window](const Unframed& unframed) { return unframed.window == window; });
    }

    // Forgets the window, or with nullptr every window that is gone.
    void forget(const QWidget* window)
    {
        std::erase_if(m_unframed, [window](const Unframed& unframed) { return unframed.window == window; });
    }

    // A window often grows in steps (a minimum size, then a maximum size, then its layout);
    // it is fitted once they are done, and not while one of its own resizes is under way.
    void fitLater(QWidget* window)
    {
        if (m_grown.contains(window))
            return;
        m_grown.append(window);
        if (m_grown.size() == 1)
            QMetaObject::invokeMethod(
                this, [this] { fitGrown(); }, Qt::QueuedConnection);
    }

    // Only a window that now leaves the screen is moved, and no further than back inside:
    // where the user put a window that still fits is kept.
    void fitGrown()
    {
        const QList<QPointer<QWidget>> grown = std::exchange(m_grown, {});
        for (const QPointer<QWidget>& window : grown) {
            if (!window || !window->isVisible() || !isPlacedByProgram(*window))
                continue;
            const QScreen* screen = screenOf(*window);
            if (screen && !screen->availableGeometry().contains(outerRect(*window)))
                fitIntoScreen(*window);
        }
    }

    QList<QPointer<QWidget>> m_grown;
    // A window shown before it was framed, with the corner the program asked its frame at.
    struct Unframed {
        QPointer<QWidget> window;
        QPoint asked;
    };
    std::vector<Unframed> m_unframed;
};

} // namespace

void keepWindowsOnScreen()
{
    static QPointer<ScreenFitting> watch;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (watch || !application)
        return;
    watch = new ScreenFitting(application);
    application->installEventFilter(watch);
}

} // namespace kalvo
