/*
 * Checks that windows are moved, and where needed shrunk, until their frames lie inside a 640 x
 * 480 screen. main() selects that small screen, initTestCase() turns the fitting on once, and the
 * tests then open windows and compare their geometry. openModal() inspects a modal window from a
 * timer and closes it, while other windows are shown and checked directly. For windows full of
 * controls cutButtons() adds a second check, as shrinking could hide their buttons. cleanup()
 * closes what a test leaves open.
 */
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "controls/ui/clsMdlCommonDialog.h"
#include "platform/Prompt.h"
#include "platform/ini_file.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/ReplaceQuestion.h"
#include "platform/ui/WidgetPrompt.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/shell_services.h"
#include "support/ProgramWindows.h"
#include "support/TestDir.h"
#include "support/WindowGrab.h"

using namespace kalvo;

namespace {

QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The buttons of the window that lie, even in part, outside its client area.
QStringList cutButtons(const QWidget* window)
{
    QStringList cut;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Buttons on hidden pages or panels are skipped. isVisibleTo() judges relative to the
        // window, so the window itself need not be on the screen.
        if (!button->isVisibleTo(window))
            continue;
        // A button may sit in nested containers, so its corner is first mapped to window
        // coordinates. In a client area 636 wide, a button at x 600 that is 60 wide ends at 660
        // and is reported.
        const QRect placed(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!window->rect().contains(placed))
            cut.append(button->objectName().isEmpty() ? button->text() : button->objectName());
    }
    return cut;
}

// Where the window showed up, and the buttons it cut off.
struct Opened {
    QRect frame;
    QStringList cutButtons;
};

Opened seen(QWidget* window)
{
    return {window->frameGeometry(), cutButtons(window)};
}

// Opens a modal window through `open` and takes a look at it before closing it again.
Opened openModal(const std::function<void()>& open)
{
    Opened opened;
    QTimer look;
    // Runs inside the modal loop that `open` enters, so `open` has to block until its window
    // closes. A tick that comes before the dialog is visible returns, and the next one tries
    // again.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        look.stop();
        opened = seen(modal);
        modal->reject();
    });
    look.start(1);
    open();
    return opened;
}

// The dialog has no parent and is deleted when closed, which cleanup() does. `position` is that of
// the frame, so with a frame of two pixels the client area starts at position + (2, 2).
QDialog* plainDialog(QSize size, bool fixed, QPoint position)
{
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (fixed)
        dialog->setFixedSize(size);
    else
        dialog->resize(size);
    dialog->move(position);
    return dialog;
}

// Lets the window system and the program act on what was just asked of the windows.
void settle()
{
    // Handling one event can post another, so a single pass may not be enough.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

using Growth = std::function<void(QDialog*)>;

QString pleaseAnswer(PromptAnswer)
{
    return {};
}

} // namespace

// Every window of the program opened on a screen of 640 x 480 pixels (see main below).
class TestScreenFit final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The expected rectangles below are worked out for exactly this area. When this comparison
        // fails, QTest runs none of the tests.
        QCOMPARE(availableArea(), QRect(0, 0, 640, 480));
        // As the program's first window does.
        keepWindowsOnScreen();
    }

    // Runs before each test and each data row, so that state changed by one window does not reach
    // the next.
    void init()
    {
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    }

    void cleanup()
    {
        // Also runs after a failed check, which leaves its test early with the window still open.
        // Forms are unloaded through their loader first; the loop then closes the rest, which
        // deletes the dialogs from plainDialog().
        FormLoader::unloadAll();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->close();
        }
    }

    // The expected values are client rectangles, at most 640 - 4 by 480 - 4, or 636 x 476. The 300
    // x 200 window at (500, 400) has a frame of 304 x 204, whose corner goes to 640 - 304 = 336
    // and 480 - 204 = 276, so the client area starts at (338, 278).
    void windowsAreReducedAndMovedIntoTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("resizable");
        // The frame adds two pixels on every side.
        QTest::newRow("a fixed size taller and wider than the screen becomes resizable")
            << QSize(900, 700) << true << QPoint(0, 0) << QRect(2, 2, 636, 476) << true;
        QTest::newRow("a size wider than the screen is reduced to its width")
            << QSize(900, 300) << false << QPoint(100, 50) << QRect(2, 52, 636, 300) << true;
        QTest::newRow("a window past the right and bottom edges moves inside")
            << QSize(300, 200) << true << QPoint(500, 400) << QRect(338, 278, 300, 200) << false;
        QTest::newRow("a window partly above and left of the screen moves inside")
            << QSize(300, 200) << false << QPoint(-150, -40) << QRect(2, 2, 300, 200) << true;
        QTest::newRow("a fixed window that fits stays as it is")
            << QSize(300, 200) << true << QPoint(60, 40) << QRect(62, 42, 300, 200) << false;
    }

    void windowsAreReducedAndMovedIntoTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fixed);
        QFETCH(QPoint, position);
        QFETCH(QRect, expected);
        QFETCH(bool, resizable);
        QDialog* dialog = plainDialog(size, fixed, position);
        dialog->show();
        // Compared right after show() with no events processed in between, so the fitting has to
        // be done by the time show() returns.
        QCOMPARE(dialog->geometry(), expected);
        QVERIFY(availableArea().contains(dialog->frameGeometry()));
        // A fixed size means an equal minimum and maximum. Only the fixed window that had to
        // shrink loses it; those that fit or were just moved keep theirs.
        QCOMPARE(dialog->minimumSize() != dialog->maximumSize(), resizable);
    }

    void aDialogWhoseLayoutFixesItsSizeBecomesResizableToFit()
    {
        QDialog* dialog = plainDialog({}, false, {});
        auto* layout = new QVBoxLayout(dialog);
        // With this constraint the layout sets the dialog's fixed size again each time it is
        // activated, so resizing the dialog alone would be undone.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* wide = new QLabel(QStringLiteral("wide"), dialog);
        wide->setMinimumSize(800, 100);
        layout->addWidget(wide);
        dialog->show();
        QVERIFY(availableArea().contains(dialog->frameGeometry()));
        // The layout does not fix the size anew when events are processed.
        QTest::qWait(10);
        QVERIFY(availableArea().contains(dialog->frameGeometry()));
        // Only the width of 800 was too much for the screen; the height keeps what the layout asks
        // for.
        QCOMPARE(dialog->height(), layout->minimumSize().height());
    }

    // Each row opens a window, moves it as a user would and then changes its size. A client area
    // of 400 x 300 has a frame of 404 x 304, so growing from (300, 200) puts it at 640 - 404 + 2 =
    // 238 and 480 - 304 + 2 = 178. From (100, 80) the same growth fits and moves nothing.
    // Shrinking leaves the window where it is, even partly off the screen.
    void shownWindowsThatGrowAreKeptInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("opened");
        QTest::addColumn<QPoint>("userMovedTo");
        QTest::addColumn<Growth>("grow");
        QTest::addColumn<QRect>("expected");
        const Growth to400x300 = [](QDialog* dialog) { dialog->resize(400, 300); };
        const Growth shrink = [](QDialog* dialog) { dialog->resize(200, 100); };
        const Growth fixedPastTheScreen = [](QDialog* dialog) { dialog->setFixedSize(900, 700); };
        // A panel shown inside the window makes its layout ask for more room.
        const Growth panelShown = [](QDialog* dialog) {
            auto* panel = new QLabel(QStringLiteral("panel"), dialog);
            panel->setMinimumSize(500, 380);
            auto* layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(panel);
            panel->show();
        };
        // The frame adds two pixels on every side.
        QTest::newRow("a window grown past the right and bottom edges moves back just inside")
            << QRect(300, 200, 200, 100) << QPoint(300, 200) << to400x300 << QRect(238, 178, 400, 300);
        QTest::newRow("a fixed window grown larger than the screen is reduced to it")
            << QRect(100, 100, 300, 200) << QPoint(100, 100) << fixedPastTheScreen << QRect(2, 2, 636, 476);
        QTest::newRow("a window whose shown panel needs more room moves back inside")
            << QRect(300, 200, 100, 50) << QPoint(300, 200) << panelShown << QRect(138, 98, 500, 380);
        QTest::newRow("a window that grows and still fits stays where the user put it")
            << QRect(60, 40, 200, 100) << QPoint(100, 80) << to400x300 << QRect(102, 82, 400, 300);
        QTest::newRow("a window the user put partly off the screen stays there as it shrinks")
            << QRect(60, 40, 300, 200) << QPoint(500, 400) << shrink << QRect(502, 402, 200, 100);
    }

    void shownWindowsThatGrowAreKeptInsideTheScreen()
    {
        QFETCH(QRect, opened);
        QFETCH(QPoint, userMovedTo);
        QFETCH(Growth, grow);
        QFETCH(QRect, expected);
        QDialog* dialog = plainDialog(opened.size(), false, opened.topLeft());
        dialog->show();
        // Events are processed after each step, so that opening, moving and growing take effect
        // one after the other.
        settle();
        dialog->move(userMovedTo);
        settle();
        grow(dialog);
        settle();
        QCOMPARE(dialog->geometry(), expected);
    }

    void theSynchronisationWizardStaysInsideTheScreenOnEveryPage()
    {
        const kalvo::test::TestDir left;
        const kalvo::test::TestDir right;
        left.createFile(QStringLiteral("only left.txt"));
        right.createFile(QStringLiteral("only right.txt"));
        auto& wizard = FormLoader::load<frmSynchronize>();
        auto control = [&wizard](const char* name, int index = -1) {
            return qobject_cast<QWidget*>(wizard.controls().find(QString::fromLatin1(name), index));
        };
        wizard.show();
        qobject_cast<QLineEdit*>(control("txtPath", 1))->setText(left.path());
        qobject_cast<QLineEdit*>(control("txtPath", 2))->setText(right.path());
        auto* next = qobject_cast<QPushButton*>(control("cmdNext"));
        auto* back = qobject_cast<QPushButton*>(control("cmdBack"));
        const QWidget* list = control("lstResult");
        // Taken before the first click, to prove below that the result page made the window grow.
        const QSize firstPage = wizard.size();
        // A failed check in here leaves only the lambda, which is why the loop below asks
        // currentTestFailed() after each step.
        const auto stepsInside = [&](const char* page) {
            settle();
            ::test::grabWindow(&wizard, page);
            QVERIFY2(availableArea().contains(wizard.frameGeometry()), page);
            QVERIFY2(cutButtons(&wizard).isEmpty(), qPrintable(cutButtons(&wizard).join(", ")));
            if (list->isVisibleTo(&wizard))
                QVERIFY(wizard.rect().contains(QRect(list->mapTo(&wizard, QPoint(0, 0)), list->size())));
        };
        next->click();
        // The result page is larger than the screen offers.
        QVERIFY(list->isVisibleTo(&wizard));
        QVERIFY(wizard.width() > firstPage.width());
        // The first entry has no button because the click above already opened the results. The
        // last one returns to them, so that a page shown for the second time is checked too.
        const std::pair<QPushButton*, const char*> steps[]
            = {{nullptr, "frmSynchronize-results"}, {next, "frmSynchronize-finished"},
                {back, "frmSynchronize-folders"}, {next, "frmSynchronize-results-again"}};
        for (const auto& [button, page] : steps) {
            if (button)
                button->click();
            stepsInside(page);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void everyProgramWindowOpensInsideTheScreen_data()
    {
        QTest::addColumn<int>("window");
        for (std::size_t i = 0; i < kalvo::test::programWindows().size(); ++i)
            QTest::newRow(kalvo::test::programWindows()[i].name) << int(i);
    }

    void everyProgramWindowOpensInsideTheScreen()
    {
        QFETCH(int, window);
        const kalvo::test::WindowCase& subject = kalvo::test::programWindows()[std::size_t(window)];
        QWidget* shown = subject.load().formWindow();
        shown->show();
        ::test::grabWindow(shown, subject.name);
        QVERIFY2(availableArea().contains(shown->frameGeometry()),
            qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                           .arg(shown->frameGeometry().x())
                           .arg(shown->frameGeometry().y())
                           .arg(shown->frameGeometry().width())
                           .arg(shown->frameGeometry().height())));
        const QStringList cut = cutButtons(shown);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

    void everyOtherWindowOpensInsideTheScreen_data()
    {
        // The lambdas are wrapped in std::function because QTest compares the type of each value
        // with the type of its column.
        QTest::addColumn<std::function<void()>>("open");
        // 11 + 20 + 1 + 200 = 232 characters. The last part has no space or slash to break at, and
        // is wider than 640 pixels once its letters average more than 3.2 pixels.
        const QString longPath
            = QStringLiteral("/home/user/") + QString(20, u'x') + u'/' + QString(200, u'y');
        QTest::newRow("the folder chooser") << std::function<void()>([] {
            browseForFolder(QStringLiteral("Folder"), QDir::homePath(), nullptr, {true, {}, false, true});
        });
        QTest::newRow("the file properties") << std::function<void()>([] {
            // The directory has to exist while the window is open, so it lives in the lambda and
            // not in the data function.
            const kalvo::test::TestDir dir;
            showPropertiesDialog(dir.createFile(QString(200, u'n')), nullptr);
        });
        // longPath is captured by value, since the lambda runs after this function has returned.
        QTest::newRow("the replace question") << std::function<void()>(
            [longPath] { ReplaceQuestion::ask(longPath, longPath + u'2', nullptr); });
        QTest::newRow("the colour chooser")
            << std::function<void()>([] { chooseColor(nullptr, ColorDialogSize::FullOpen); });
        QTest::newRow("the open dialog")
            << std::function<void()>([] { commonDialog().ShowOpen(nullptr, 1); });
        QTest::newRow("the save dialog") << std::function<void()>([] {
            commonDialog().ShowSave(QStringLiteral("CSV (*.csv)"), nullptr, QStringLiteral("list.csv"));
        });
        QTest::newRow("an input box") << std::function<void()>(
            [longPath] { WidgetPrompt(pleaseAnswer).input(longPath, QStringLiteral("Kalvo"), QString()); });
        QTest::newRow("a message box") << std::function<void()>([longPath] {
            WidgetPrompt prompt(pleaseAnswer);
            prompt.ask({longPath, QStringLiteral("Kalvo"), PromptButtons::YesNoCancel, PromptIcon::Warning,
                PromptAnswer::Cancel});
        });
    }

    void everyOtherWindowOpensInsideTheScreen()
    {
        QFETCH(std::function<void()>, open);
        const Opened opened = openModal(open);
        // The rectangle stays invalid when open() returned without a modal dialog having been
        // seen.
        QVERIFY(opened.frame.isValid());
        QVERIFY2(availableArea().contains(opened.frame),
            qPrintable(QStringLiteral("frame %1x%2").arg(opened.frame.width()).arg(opened.frame.height())));
        QVERIFY2(opened.cutButtons.isEmpty(), qPrintable(opened.cutButtons.join(", ")));
    }

    void theProgressWindowOpensInsideTheScreen()
    {
        // This window is shown without a modal loop, so openModal() is not needed. It lives on the
        // stack and is gone before cleanup() runs.
        FileOperationDialog progress;
        progress.show();
        QVERIFY(availableArea().contains(progress.frameGeometry()));
    }
};

int main(int argc, char* argv[])
{
    // A screen smaller than the windows' designed sizes, with frames around the windows.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KALVO_FIXTURES "/screen/small.json");
    // Qt picks the platform plugin in this constructor, so the environment variable has to be set
    // before it.
    QApplication application(argc, argv);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screen_fit.moc"
