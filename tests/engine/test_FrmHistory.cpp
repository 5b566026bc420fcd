/*
 * Drives the rename history window through its widgets and compares three things that must agree:
 * the rows shown, the history file and the files on disk. Each test starts from a fresh program
 * state without a history file, then fills one by hand or through a real rename before the window
 * is loaded, since the rows come from that file. Prompts are scripted and must exist before the
 * click that asks. Tests that call showHistory queue their clicks first, because the call returns
 * only after the window is closed; the others load the window through FormLoader and work on it
 * directly.
 */
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "RenameFixture.h"
#include "WindowDriver.h"
#include "app/AppState.h"
#include "app/main_window_texts.h"
#include "engine/HistoryFixture.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "engine/ui/FrmHistory.h"
#include "filelist/FileListStore.h"
#include "platform/ini_file.h"
#include "support/ProgramPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/StoppedLockHolder.h"
#include "support/TestDir.h"
#include "support/ThemeContrast.h"

using namespace kalvo;

namespace {

class MenuTexts final : public MainWindowTexts {
public:
    QString menuCaption(const QString& menuName) const override
    {
        // The ampersand marks the keyboard shortcut of a menu; the window title is expected to
        // read "History" without it.
        return menuName == u"mnuHistory" ? QStringLiteral("&History") : QString();
    }
    QString applyScopeText() const override { return QString(); }
};

// A rename inside the folder of dir as the program itself would write it, ended by CRLF. The stamp
// is year to second without separators: "20240102030405" is shown as "2024-01-02, 03:04:05".
QByteArray line(const test::TestDir& dir, const char* stamp, const char* oldName, const char* newName)
{
    return historyLine(QString::fromLatin1(stamp), dir.path(), QString::fromLatin1(oldName),
               QString::fromLatin1(newName))
               .toUtf8()
        + "\r\n";
}

// Replaces whatever the file held, since WriteOnly truncates. The file is closed when the function
// ends, so a window loaded afterwards reads every line.
void writeHistory(const QByteArray& lines)
{
    QFile history(historyFilePath());
    QVERIFY(history.open(QIODevice::WriteOnly));
    history.write(lines);
}

// An undo of the rotation a>b, b>c, c>a killed after its second rename: a's file waits
// under a temporary name, b's is back, c's still bears its new name.
void writeKilledRotationUndo(test::TestDir& dir)
{
    const QString y = QStringLiteral("\u00FF");
    dir.createFile("a" + y, "a");
    dir.createFile("b", "b");
    dir.createFile("a", "c");
    const QByteArray ab = line(dir, "20240101000000", "a", "b");
    const QByteArray bc = line(dir, "20240101000001", "b", "c");
    // An undo line repeats the line of its rename and adds the mark and the name the file was
    // given. chopped(2) takes off the CRLF, which would otherwise split the entry in two.
    writeHistory(ab + bc + line(dir, "20240101000002", "c", "a") + ab.chopped(2) + "\"undo\""
        + ("a" + y).toUtf8() + "\r\n" + bc.chopped(2) + "\"undo\"b\r\n");
}

// Every row as "old>new" as the window shows it.
QStringList shownRows(const QTreeWidget* list)
{
    // Columns 2 and 3 hold the old and the new name. Items are read from top to bottom, so the
    // result also proves the sort order.
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.push_back(list->topLevelItem(i)->text(2) + u'>' + list->topLevelItem(i)->text(3));
    return rows;
}

// The row counts in the order shown, so it means another entry after sorting. visualItemRect is in
// viewport coordinates, which is why the click goes to the viewport and not to the list.
void clickRow(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// The click lands 5 pixels inside the section, because a press right at its border would take hold
// of the resize handle instead of sorting.
void clickHeader(QTreeWidget* list, int column)
{
    QHeaderView* header = list->header();
    const QPoint point(header->sectionViewportPosition(column) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

// Returns null if the window has no button of that object name.
QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// The history lives in m_data, while the files to rename lie in a folder of each test. diskState
// lists every entry of a folder, so a history kept beside the files would appear in the
// comparisons.
class TestFrmHistory final : public QObject {
    Q_OBJECT

private slots:
    // The program is handed a pointer to a member of this object, so cleanupTestCase takes it back
    // before the object is destroyed.
    void initTestCase() { setMainWindowTexts(&m_menus); }
    void cleanupTestCase() { setMainWindowTexts(nullptr); }
    void init()
    {
        // The reset comes first, as it would wipe the settings made below, and the history is
        // removed only once the data path points to the test folder. Recording of renames is not
        // switched on here.
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        appState().strDataPath = m_data.path();
        QFile::remove(historyFilePath());
    }
    // Runs after a failed test as well, so a window that an early return left open does not reach
    // the next test.
    void cleanup() { FormLoader::unloadAll(); }

    void undoRenamesTheSelectedFileBackAndRewritesTheHistory()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "c"});
        FileListStore store;
        test::listFiles(dir, store, {"a>b", "c>d"});
        // Needed for renameFiles to record the two renames that the window is to show.
        appState().boolProtocolRen = true;
        QVERIFY(!renameFiles(store, AllRows).hasFailures());
        QCOMPARE(test::historyRows(), (QStringList {"a>b", "c>d"}));

        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        QStringList before;
        QStringList after;
        bool undoEnabled = false;
        // The action only collects values, and the checks follow after the window is closed: a
        // failing check in here would leave the lambda before the click on cmdClose, and
        // showHistory would not return.
        test::whenShown("FrmHistory", [&](QWidget* window) {
            auto* list = window->findChild<QTreeWidget*>("lstFiles");
            before = shownRows(list);
            clickRow(list, 0);
            undoEnabled = button(window, "cmdUndoRenaming")->isEnabled();
            QTest::mouseClick(button(window, "cmdUndoRenaming"), Qt::LeftButton);
            after = shownRows(list);
            QTest::mouseClick(button(window, "cmdClose"), Qt::LeftButton);
        });
        showHistory(nullptr);

        QCOMPARE(before, (QStringList {"a>b", "c>d"}));
        QVERIFY(undoEnabled);
        QCOMPARE(after, QStringList {"c>d"});
        // Only the selected rename is taken back: b is a again, while d keeps the content of c.
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "d=c"}));
        QCOMPARE(test::historyRows(), QStringList {"c>d"});
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests()[0].text.startsWith("Do you really want to undo the selected renames?\n\n"));
        QCOMPARE(prompt.requests()[0].defaultAnswer, PromptAnswer::No);
        QCOMPARE(FormLoader::loaded<FrmHistory>(), nullptr);
        // The list of the main window is not the history's business.
        QCOMPARE(store.row(0).key(), dir.filePath("b"));
    }

    void failuresAreShownInOneBoxAndStayInTheHistory()
    {
        test::TestDir dir;
        test::createFiles(dir, {"a", "b", "c", "e"});
        // Three renames that cannot be undone: y does not exist, and the old names a and c are
        // taken by other files.
        writeHistory(line(dir, "20240101000000", "x", "y") + line(dir, "20240101000001", "a", "b")
            + line(dir, "20240101000002", "c", "e"));
        test::ScriptedPrompt prompt({PromptAnswer::Yes, PromptAnswer::Ok});

        auto& window = FormLoader::load<FrmHistory>();
        window.show();
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        // Pure red does not read on the white list: the entry takes the nearest red that does.
        QCOMPARE(list->topLevelItem(0)->foreground(3).color().name(), QStringLiteral("#e60000"));
        QCOMPARE(list->topLevelItem(1)->foreground(3).color(), QColor(0, 0, 0));
        list->selectAll();
        QTest::mouseClick(button(&window, "cmdUndoRenaming"), Qt::LeftButton);

        QCOMPARE(prompt.requests().size(), std::size_t(2));
        const PromptRequest& box = prompt.requests()[1];
        QCOMPARE(box.title, QStringLiteral("Kalvo"));
        QCOMPARE(box.icon, PromptIcon::Warning);
        QCOMPARE(box.buttons, PromptButtons::Ok);
        // Two failures share one box, parted by an empty line and in the order of the list. The
        // missing file y was selected too, but is not mentioned.
        QCOMPARE(box.text,
            QStringLiteral(
                "The file \"%1\" could not be renamed to \"%2\" because a file of that name already "
                "exists.\n\nThe file \"%3\" could not be renamed to \"%4\" because a file of that "
                "name already exists.")
                .arg(dir.filePath("b"), dir.filePath("a"), dir.filePath("e"), dir.filePath("c")));
        QCOMPARE(shownRows(list), (QStringList {"x>y", "a>b", "c>e"}));
        QCOMPARE(test::historyRows(), (QStringList {"x>y", "a>b", "c>e"}));
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b", "c=c", "e=e"}));
    }

    void windowShowsWhereAKilledUndoLeftTheFilesAndItsUndoBringsTheRestBack()
    {
        const QString y = QStringLiteral("\u00FF");
        test::TestDir dir;
        writeKilledRotationUndo(dir);
        test::ScriptedPrompt prompt({PromptAnswer::Yes});

        auto& window = FormLoader::load<FrmHistory>();
        window.show();
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        // Loading settles the five lines into two rows: a's file is listed under its temporary
        // name, b>c is gone because its undo was finished, and c>a is still to be undone. The file
        // is rewritten to match.
        QCOMPARE(shownRows(list), (QStringList {"a>a" + y, "c>a"}));
        QCOMPARE(test::historyRows(), (QStringList {"a>a" + y, "c>a"}));
        list->selectAll();
        QTest::mouseClick(button(&window, "cmdUndoRenaming"), Qt::LeftButton);

        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(test::historyRows().isEmpty());
        QCOMPARE(test::diskState(dir), (QStringList {"a=a", "b=b", "c=c"}));
    }

    // Another Kalvo holds the history (a long run, say): a history without an undo's lines has
    // nothing to settle, and the window shows it without waiting.
    void aHistoryWithNothingToSettleOpensWhileAnotherKalvoHoldsIt()
    {
        test::TestDir dir;
        writeHistory(line(dir, "20240101000000", "a", "b") + line(dir, "20240101000001", "c", "d"));
        test::StoppedLockHolder holder(historyFilePath());
        // Without this check the test would also pass if the lock had never been taken.
        QVERIFY(holder.holds());
        test::ScriptedPrompt prompt;

        auto& window = FormLoader::load<FrmHistory>();
        window.show();

        QVERIFY(prompt.waits.empty());
        QCOMPARE(shownRows(window.findChild<QTreeWidget*>("lstFiles")), (QStringList {"a>b", "c>d"}));
    }

    // Another Kalvo holds the history and is stopped: the window says it waits for it, and
    // Cancel shows the history as it reads, without settling what a killed undo left there.
    void aHeldHistoryIsWaitedForUntilCancelThenShownUnsettled()
    {
        // Settled, the window would show a>a\u00FF and c>a.
        test::TestDir dir;
        writeKilledRotationUndo(dir);
        const QByteArray before = test::historyBytes();
        test::StoppedLockHolder holder(historyFilePath());
        QVERIFY(holder.holds());
        // The wait box has to open as a real window here, so that its texts can be read and its
        // button clicked.
        test::ProgramPrompt prompt;
        QString waitText;
        QString cancelText;
        // Queued before the window is loaded, because the wait for the lock blocks this thread
        // until the box is answered.
        test::whenShown("WaitBox", [&](QWidget* box) {
            waitText = box->findChild<QLabel*>("lblWait")->text();
            cancelText = button(box, "cmdCancel")->text();
            QTest::mouseClick(button(box, "cmdCancel"), Qt::LeftButton);
        });

        auto& window = FormLoader::load<FrmHistory>();
        window.show();

        // Shows that Cancel ended the wait and not the holder running out of time.
        QVERIFY(!holder.timedOut());
        QCOMPARE(waitText, QStringLiteral("Waiting for another Kalvo that is writing the rename history..."));
        QCOMPARE(cancelText, QStringLiteral("Cancel"));
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        // The undo lines add no rows and change none: the three renames appear as first recorded,
        // and the file keeps its bytes.
        QCOMPARE(shownRows(list), (QStringList {"a>b", "b>c", "c>a"}));
        QCOMPARE(test::historyBytes(), before);
        clickRow(list, 2);
        QVERIFY(button(&window, "cmdUndoRenaming")->isEnabled());
    }

    void sortingTogglesTheOrderAndTheRewrittenFileFollowsIt()
    {
        test::TestDir dir;
        test::createFiles(dir, {"n1", "n2", "n3"});
        // The orders differ so that each can be told apart: the file has o2, o3, o1, the dates
        // give o3, o1, o2 and the old names o1, o2, o3.
        writeHistory(line(dir, "20240103000000", "o2", "n3") + line(dir, "20240101000000", "o3", "n1")
            + line(dir, "20240102000000", "o1", "n2"));
        test::ScriptedPrompt prompt({PromptAnswer::Yes});

        auto& window = FormLoader::load<FrmHistory>();
        window.show();
        // The header sections need their final positions before clickHeader can aim at them.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        QCOMPARE(shownRows(list), (QStringList {"o3>n1", "o1>n2", "o2>n3"}));
        QCOMPARE(list->header()->sortIndicatorSection(), 0);
        clickHeader(list, 2);
        QCOMPARE(shownRows(list), (QStringList {"o1>n2", "o2>n3", "o3>n1"}));
        QCOMPARE(list->header()->sortIndicatorSection(), 2);
        QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(list, 2);
        QCOMPARE(shownRows(list), (QStringList {"o3>n1", "o2>n3", "o1>n2"}));
        QCOMPARE(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);

        // In descending order row 1 is o2>n3, so the file n3 gets the name o2 and keeps its
        // content.
        clickRow(list, 1);
        QTest::mouseClick(button(&window, "cmdUndoRenaming"), Qt::LeftButton);
        QCOMPARE(test::historyRows(), (QStringList {"o3>n1", "o1>n2"}));
        QCOMPARE(test::diskState(dir), (QStringList {"n1=n1", "n2=n2", "o2=n3"}));
    }

    void clearingEmptiesTheListAndTheFileOnlyOnYes()
    {
        test::TestDir dir;
        test::createFiles(dir, {"b"});
        writeHistory(line(dir, "20240102030405", "a", "b"));
        test::ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});

        auto& window = FormLoader::load<FrmHistory>();
        QCOMPARE(window.windowTitle(), QStringLiteral("Kalvo - History -> Renamed files"));
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Renamed on"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Current name"));
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("2024-01-02, 03:04:05"));
        QCOMPARE(list->topLevelItem(0)->toolTip(1), dir.path());
        // Undo needs a selected row, whereas deleting the history needs only a row in the list.
        QVERIFY(!button(&window, "cmdUndoRenaming")->isEnabled());
        QVERIFY(button(&window, "cmdDeleteHistory")->isEnabled());

        // click() is used because this window is never shown. The first answer is No and must
        // leave both the list and the file alone.
        button(&window, "cmdDeleteHistory")->click();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(test::historyRows(), QStringList {"a>b"});
        button(&window, "cmdDeleteHistory")->click();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!button(&window, "cmdDeleteHistory")->isEnabled());
        // Clearing empties the history file but does not remove it, and the renamed files stay as
        // they are.
        QVERIFY(QFile::exists(historyFilePath()));
        QCOMPARE(QFileInfo(historyFilePath()).size(), 0);
        QVERIFY(prompt.requests()[1].text.startsWith("Do you really want to delete the whole history?\n\n"));
        QCOMPARE(test::diskState(dir), QStringList {"b=b"});
    }

    // A found file's entry is black and a missing file's pure red: a dark theme's list would
    // swallow both, and the red does not even read on a white one. They are picked again when
    // the theme is switched while the window is open.
    void writesTheEntriesReadablyInEveryTheme_data() { test::addThemeRows(); }

    void writesTheEntriesReadablyInEveryTheme()
    {
        QFETCH(QPalette, opened);
        QFETCH(QPalette, theme);
        // The palette belongs to the whole application, so it is put back even if a check returns
        // early; later tests compare exact colours.
        const auto restore = qScopeGuard([] { QApplication::setPalette(test::lightPalette()); });
        QApplication::setPalette(opened);
        test::TestDir dir;
        test::createFiles(dir, {"b"});
        writeHistory(line(dir, "20240101000000", "x", "y") + line(dir, "20240101000001", "a", "b"));
        auto& window = FormLoader::load<FrmHistory>();
        window.show();
        test::switchTheme(theme);
        auto* list = window.findChild<QTreeWidget*>("lstFiles");
        const QColor base = list->palette().color(QPalette::Base);
        // Measures the pixels painted in the new name's cell, not the colour stored in the item.
        // The cell's rectangle and the grab both use viewport coordinates.
        const auto inkOfRow = [&](int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 3));
            return test::inkOn(list->viewport()->grab(cell).toImage(), base);
        };
        const QColor missing = inkOfRow(0);
        const QColor found = inkOfRow(1);
        QVERIFY2(test::contrast(found, base) >= 4.5, qPrintable(found.name()));
        QVERIFY2(test::contrast(missing, base) >= 4.5, qPrintable(missing.name()));
        // Hue 0 is red, and a grey would give -1, so the missing file's entry may change its
        // lightness but must stay red.
        QCOMPARE(missing.hslHue(), 0);
    }

    // init has removed the file and nothing writes one, so loading must cope without it and leave
    // both buttons disabled.
    void aMissingHistoryIsAnEmptyList()
    {
        auto& window = FormLoader::load<FrmHistory>();
        QCOMPARE(window.findChild<QTreeWidget*>("lstFiles")->topLevelItemCount(), 0);
        QVERIFY(!button(&window, "cmdUndoRenaming")->isEnabled());
        QVERIFY(!button(&window, "cmdDeleteHistory")->isEnabled());
    }

    void opensInsideTheScreenOverAMaximisedMainWindow()
    {
        QWidget owner;
        owner.setWindowState(Qt::WindowMaximized);
        owner.show();
        const QRect area = owner.screen()->availableGeometry();
        // The window system may maximise the window some time after show(), so the comparison is
        // retried until the geometry has settled.
        QTRY_COMPARE(owner.frameGeometry(), area);
        QRect frame;
        QStringList cutOff;
        test::whenShown("FrmHistory", [&](QWidget* window) {
            frame = window->frameGeometry();
            for (const char* name : {"cmdClose", "cmdUndoRenaming", "cmdDeleteHistory"}) {
                const QPushButton* shown = button(window, name);
                // A frame inside the screen does not prove that the layout fits, so each button's
                // rectangle is mapped to the window and must lie wholly within it.
                if (!window->rect().contains(QRect(shown->mapTo(window, QPoint(0, 0)), shown->size())))
                    cutOff.append(QString::fromLatin1(name));
            }
            QTest::mouseClick(button(window, "cmdClose"), Qt::LeftButton);
        });
        showHistory(&owner);

        // A default QRect is invalid, so this fails if the window never opened and the action
        // never ran.
        QVERIFY(frame.isValid());
        QVERIFY(area.contains(frame));
        QVERIFY2(cutOff.isEmpty(), qPrintable(cutOff.join(", ")));
    }

private:
    test::TestDir m_data;
    MenuTexts m_menus;
};

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFrmHistory)
#include "test_FrmHistory.moc"
