#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

#include <QAction>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include "app/settings_catalogue.h"
#include "dialogs/ui/frmAssistant.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/ui/frmPreview.h"

// Runs under a window manager that frames its windows (cmake/run_under_wm.sh): the windows
// that keep their places come back exactly where they were left, start after start and
// closed and opened again, whatever moment their place is read at.

using namespace kalvo;
using namespace kalvo::test;

namespace {

// Stored places, in twips, that the rules for places off the screen keep as they are on the
// test's screen of 1280 by 1024 pixels.
const QPoint AssistantPlace(1500, 11130);
const QPoint MainPlace(4500, 3000);
const QPoint PreviewPlace(9000, 1500);

// How long a wait gives the X server and the window manager to do what it awaits. They are
// processes of their own that a loaded machine may leave without time for seconds on end (waits
// of over seven seconds were seen at a load of 60 on eight cores), so a wait fails only when
// what it awaits has clearly never come. A row ends at its first wait that fails.
constexpr std::chrono::milliseconds WindowSystemPatience = std::chrono::minutes(1);

// Handles the program's events until the window system's doing makes `condition` true.
template<typename Condition> bool awaitWindowSystem(Condition condition)
{
    return QTest::qWaitFor(condition, int(WindowSystemPatience.count()));
}

QPoint inPixels(const QPoint& twips)
{
    return twips / 15;
}

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// A reply of the X server, freed with it.
template<typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

xcb_atom_t atom(const QByteArray& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The widths of the frame's edges that the window manager keeps on a window it frames: left,
// right, top and bottom.
QList<uint32_t> frameExtents(const QWidget* window)
{
    xcb_connection_t* x = connection();
    const auto reply = owned(xcb_get_property_reply(x,
        xcb_get_property(
            x, 0, xcb_window_t(window->winId()), atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QList<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

void setFrameExtents(const QWidget* window, const QList<uint32_t>& extents)
{
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
        atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, uint32_t(extents.size()), extents.constData());
    xcb_flush(connection());
}

// Moves a window that no window manager holds, as the server alone does it.
void moveUnframed(const QWidget* window, const QPoint& place)
{
    const uint32_t corner[] = {uint32_t(place.x()), uint32_t(place.y())};
    xcb_configure_window(
        connection(), xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    xcb_flush(connection());
}

// The window as the X server has it, asked of the server itself rather than of the program.
struct ServerView {
    bool viewable = false;
    bool inFrame = false;
    QPoint client;
    QPoint frame;
    // The frame's outer size, its borders included; the window's own when it is not framed.
    QSize frameSize;
    bool framed() const { return viewable && inFrame; }
    QRect frameRect() const { return QRect(frame, frameSize); }
};

// Keeps every other client of the X server waiting while it lasts, so that several questions
// asked of the server are answered for one moment: the window manager cannot move or frame a
// window between them.
class ServerGrab final {
public:
    ServerGrab() { xcb_grab_server(connection()); }
    ~ServerGrab()
    {
        xcb_ungrab_server(connection());
        xcb_flush(connection());
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
};

ServerView serverView(const QWidget* window)
{
    xcb_connection_t* x = connection();
    const auto id = xcb_window_t(window->winId());
    const ServerGrab oneMoment;
    ServerView view;
    if (const auto attributes
        = owned(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, id), nullptr)))
        view.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, id), nullptr));
    if (!tree)
        return view;
    if (const auto at = owned(
            xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, id, tree->root, 0, 0), nullptr)))
        view.client = QPoint(at->dst_x, at->dst_y);
    // The window manager's frame is the client's parent, a window of the screen's root.
    view.inFrame = tree->parent != tree->root;
    view.frame = view.client;
    const xcb_window_t outer = view.inFrame ? tree->parent : id;
    if (const auto geometry = owned(xcb_get_geometry_reply(x, xcb_get_geometry(x, outer), nullptr))) {
        if (view.inFrame)
            view.frame = QPoint(geometry->x, geometry->y);
        const int borders = 2 * geometry->border_width;
        view.frameSize = QSize(geometry->width + borders, geometry->height + borders);
    }
    return view;
}

// Asks the window manager to move the window's frame to `place`, as a user who drags it does
// (EWMH's _NET_MOVERESIZE_WINDOW, from a user, with the frame's corner as its reference).
void moveByUser(const QWidget* window, const QPoint& place)
{
    constexpr uint32_t NorthWest = 1, HasX = 1 << 8, HasY = 1 << 9, FromUser = 2 << 12;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom("_NET_MOVERESIZE_WINDOW");
    message.data.data32[0] = NorthWest | HasX | HasY | FromUser;
    message.data.data32[1] = uint32_t(place.x());
    message.data.data32[2] = uint32_t(place.y());
    xcb_connection_t* x = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(x);
}

// Tells the window that the window system put its corner at `place`, as the server tells a
// window that a window manager moved while it framed it.
void reportPlace(const QWidget* window, const QPoint& place)
{
    xcb_configure_notify_event_t event {};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = xcb_window_t(window->winId());
    event.window = event.event;
    event.x = int16_t(place.x());
    event.y = int16_t(place.y());
    event.width = uint16_t(window->width());
    event.height = uint16_t(window->height());
    xcb_send_event(connection(), 0, event.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    xcb_flush(connection());
}

// Whether the program has taken in the window manager's framing of the window as the server
// has it in `view`. A condition that also asks where the frame is must ask the same view: the
// window manager may move the window between two views, and the program hear of it later.
bool settled(const QWidget* window, const ServerView& view)
{
    return view.framed() && window->geometry().topLeft() == view.client
        && window->frameGeometry().topLeft() == view.frame;
}

// Waits until the window manager has framed the window, handling none of the program's
// events meanwhile, so that the program has not yet heard of the frame: the moment a quit
// or a close that came first in line meets.
bool framedUnheard(const QWidget* window)
{
    const QDeadlineTimer deadline(WindowSystemPatience);
    while (!serverView(window).framed()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

frmAssistant* assistant()
{
    return FormLoader::loaded<frmAssistant>();
}

QPoint storedAssistant()
{
    return QPoint(Settings::assistantLeft(), Settings::assistantTop());
}

QPoint storedMain()
{
    return QPoint(Settings::windowLeft().value_or(-1), Settings::windowTop().value_or(-1));
}

QPoint storedPreview()
{
    const Settings::ImagePreviewPlacement stored = Settings::imagePreviewPlacement();
    return QPoint(stored.x.value_or(-1), stored.y.value_or(-1));
}

// A window that keeps its place: how its place in twips is stored and read back, and how it
// is opened at a start.
struct KeptPlace {
    const char* name;
    void (*store)(const QPoint& place);
    QPoint (*stored)();
    QWidget* (*open)(MainWindowFixture& fixture);
};

const KeptPlace KeptPlaces[] = {
    {"main window",
        [](const QPoint& place) {
            static_cast<void>(Settings::setWindowState(0));
            static_cast<void>(Settings::setWindowGeometry(place.x(), place.y(), 10995, 7695));
        },
        storedMain, [](MainWindowFixture& fixture) -> QWidget* { return &fixture.window(); }},
    {"assistant",
        [](const QPoint& place) { static_cast<void>(Settings::setAssistantPosition(place.x(), place.y())); },
        storedAssistant,
        [](MainWindowFixture& fixture) -> QWidget* {
            fixture.window();
            return assistant();
        }},
    {"image preview",
        [](const QPoint& place) {
            Settings::ImagePreviewPlacement preview;
            preview.x = place.x();
            preview.y = place.y();
            static_cast<void>(Settings::setImagePreviewPlacement(preview));
        },
        storedPreview,
        [](MainWindowFixture& fixture) -> QWidget* {
            fixture.item(QStringLiteral("mnuImgPreview"))->trigger();
            return FormLoader::loaded<frmPreview>();
        }},
};

QString describe(const QRect& rect)
{
    return QStringLiteral("frame at %1,%2, %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The moment at which a window's place is read as it closes.
enum class Moment {
    Settled, // long after it was shown
    Framing, // while the window manager frames it, before the program has caught up
    Hidden, // after it hid itself, as it does while a dialog runs, and was unframed
};

// Brings a shown window to the moment, up to its hiding: false when the window manager did
// not frame it.
bool reach(Moment moment, QWidget* window)
{
    if (moment == Moment::Framing)
        return framedUnheard(window);
    return awaitWindowSystem([window] { return settled(window, serverView(window)); });
}

// Hides the window as it hides itself while a dialog runs, and lets the window manager take
// its frame away: it moves the window to the frame's corner and clears the frame's extents on
// it. A program that takes in the move before the extents are cleared, which is a matter of
// moments, sees the frame's extents around a window that now stands where the frame stood.
// Once the window manager is done, the test replays its steps in that order.
bool hideAt(Moment moment, QWidget* window)
{
    if (moment != Moment::Hidden)
        return true;
    const ServerView framed = serverView(window);
    const QList<uint32_t> extents = frameExtents(window);
    window->hide();
    if (!awaitWindowSystem([window] { return !serverView(window).inFrame; }))
        return false;
    setFrameExtents(window, extents);
    for (const QPoint& place : {framed.client, framed.frame}) {
        moveUnframed(window, place);
        if (!awaitWindowSystem([&] { return window->geometry().topLeft() == place; }))
            return false;
    }
    setFrameExtents(window, QList<uint32_t>(extents.size(), 0));
    return true;
}

const std::pair<const char*, Moment> Moments[] = {
    {"once settled", Moment::Settled},
    {"while being framed", Moment::Framing},
    {"after it was hidden", Moment::Hidden},
};

void addMoments()
{
    QTest::addColumn<Moment>("moment");
    for (const auto& [name, moment] : Moments)
        QTest::newRow(name) << moment;
}

} // namespace

class TestWindowPlaces final : public QObject {
    Q_OBJECT

private slots:
    void startsWhereItWasLeft_data() { addMoments(); }

    // The main window and the assistant, quit with the assistant's place read at each moment.
    void startsWhereItWasLeft()
    {
        QFETCH(Moment, moment);
        MainWindowFixture fixture;
        static_cast<void>(Settings::setAssistantPosition(AssistantPlace.x(), AssistantPlace.y()));
        static_cast<void>(Settings::setWindowState(0));
        static_cast<void>(Settings::setWindowGeometry(MainPlace.x(), MainPlace.y(), 10995, 7695));
        for (int start = 1; start <= 3; ++start) {
            frmMain& window = fixture.window();
            QVERIFY(assistant());
            QVERIFY(reach(moment, &window));
            QCOMPARE(serverView(&window).frame, inPixels(MainPlace));
            QVERIFY(reach(moment, assistant()));
            QCOMPARE(serverView(assistant()).frame, inPixels(AssistantPlace));
            QVERIFY(hideAt(moment, assistant()));
            QVERIFY(window.close());
            FormLoader::unloadAll();
            QCOMPARE(storedMain(), MainPlace);
            QCOMPARE(storedAssistant(), AssistantPlace);
        }
    }

    void staysWhereItWasPulledInsideTheScreen_data()
    {
        QTest::addColumn<int>("kept");
        for (std::size_t i = 0; i < std::size(KeptPlaces); ++i)
            QTest::newRow(KeptPlaces[i].name) << int(i);
    }

    // A stored place the rules take but where the window's frame would reach below the
    // screen: the window opens with its whole frame pulled inside, and there it stays.
    void staysWhereItWasPulledInsideTheScreen()
    {
        QFETCH(int, kept);
        const KeptPlace& subject = KeptPlaces[kept];
        MainWindowFixture fixture;
        const QPoint belowTheBottom(1500, 14700);
        subject.store(belowTheBottom);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QPoint pulledInside;
        for (int start = 1; start <= 3; ++start) {
            QWidget* window = subject.open(fixture);
            QVERIFY(window);
            ServerView view;
            const auto insideAndSettled = [&] {
                view = serverView(window);
                return settled(window, view) && area.contains(view.frameRect());
            };
            QVERIFY2(awaitWindowSystem(insideAndSettled), qPrintable(describe(view.frameRect())));
            const QRect frame = view.frameRect();
            QCOMPARE(window->frameGeometry(), frame);
            if (start == 1) {
                pulledInside = frame.topLeft();
                QVERIFY(frame.top() < inPixels(belowTheBottom).y());
            }
            QCOMPARE(frame.topLeft(), pulledInside);
            QVERIFY(fixture.window().close());
            FormLoader::unloadAll();
            QCOMPARE(subject.stored(), pulledInside * 15);
        }
    }

    void reopensWhereItWasLeft_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<Moment>("moment");
        for (const char* item : {"mnuShowAssistant", "mnuImgPreview"}) {
            for (const auto& [name, moment] : Moments)
                QTest::addRow("%s/%s", item, name) << QString::fromLatin1(item) << moment;
        }
    }

    // The assistant and the image preview, closed by their menu items and opened again; the
    // user moves each once.
    void reopensWhereItWasLeft()
    {
        QFETCH(QString, menuItem);
        QFETCH(Moment, moment);
        const bool isAssistant = menuItem == u"mnuShowAssistant";
        MainWindowFixture fixture;
        static_cast<void>(Settings::setAssistantPosition(AssistantPlace.x(), AssistantPlace.y()));
        Settings::ImagePreviewPlacement preview;
        preview.x = PreviewPlace.x();
        preview.y = PreviewPlace.y();
        static_cast<void>(Settings::setImagePreviewPlacement(preview));
        fixture.window();
        QAction* item = fixture.item(menuItem);
        const auto shown = [&]() -> QWidget* {
            return isAssistant ? static_cast<QWidget*>(assistant()) : FormLoader::loaded<frmPreview>();
        };
        QPoint place = isAssistant ? AssistantPlace : PreviewPlace;
        for (int opening = 1; opening <= 3; ++opening) {
            if (!shown())
                item->trigger();
            QVERIFY(shown());
            QVERIFY(reach(moment, shown()));
            QCOMPARE(serverView(shown()).frame, inPixels(place));
            if (opening == 2) {
                place += QPoint(1200, -600);
                moveByUser(shown(), inPixels(place));
                ServerView view;
                const auto movedThere = [&] {
                    view = serverView(shown());
                    return settled(shown(), view) && view.frame == inPixels(place);
                };
                QVERIFY2(awaitWindowSystem(movedThere), qPrintable(describe(view.frameRect())));
            }
            QVERIFY(hideAt(moment, shown()));
            item->trigger();
            QVERIFY(!shown());
            QCOMPARE(isAssistant ? storedAssistant() : storedPreview(), place);
        }
    }

    // As the window manager frames a window, a loaded machine can report it for a moment in
    // the screen's corner, with its frame reaching off the screen, before the place it takes.
    // The window is framed at its stored place all the same, not pulled in from the corner.
    void isFramedWhereItWasAskedWhateverIsReportedWhileItIsFramed()
    {
        MainWindowFixture fixture;
        Settings::ImagePreviewPlacement preview;
        preview.x = PreviewPlace.x();
        preview.y = PreviewPlace.y();
        static_cast<void>(Settings::setImagePreviewPlacement(preview));
        QVERIFY(reach(Moment::Settled, &fixture.window()));
        {
            // The window manager waits until the program has heard the corner and the frame.
            const ServerGrab windowManagerWaits;
            fixture.item(QStringLiteral("mnuImgPreview"))->trigger();
            QWidget* window = FormLoader::loaded<frmPreview>();
            QVERIFY(window);
            const QList<uint32_t> frame {1, 1, 20, 5};
            setFrameExtents(window, frame);
            reportPlace(window, QPoint(0, 0));
            QVERIFY(awaitWindowSystem([window] {
                return window->geometry().topLeft() == QPoint(0, 0)
                    && !window->windowHandle()->frameMargins().isNull();
            }));
            QVERIFY(!QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));
            // What the program does once it heard them is queued behind them.
            QCoreApplication::processEvents();
        }
        QWidget* window = FormLoader::loaded<frmPreview>();
        ServerView view;
        const auto framedThere = [&] {
            view = serverView(window);
            return settled(window, view) && view.frame == inPixels(PreviewPlace);
        };
        QVERIFY2(awaitWindowSystem(framedThere), qPrintable(describe(view.frameRect())));
        // Long enough for a move the program asked meanwhile to have been carried out.
        QTest::qWait(500);
        QCOMPARE(serverView(window).frame, inPixels(PreviewPlace));
    }
};

QTEST_MAIN(TestWindowPlaces)
#include "test_window_places.moc"
