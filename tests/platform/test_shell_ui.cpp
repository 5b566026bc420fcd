/*
 * Tests the shell services together with the windows they open: copying, moving and deleting
 * files, choosing a folder or a colour, and showing a file's properties. Calls that open a modal
 * window block, so a test first arms whenShown() with what to do there and then makes the call;
 * the timer acts from inside the modal loop. Message boxes are replaced by a RecordingPrompt,
 * which answers with a preset value and keeps the requests for checking. init() resets both before
 * each test.
 */
#include <functional>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppState.h"
#include "platform/Prompt.h"
#include "platform/path_list.h"
#include "platform/ui/FilePropertiesDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/shell_services.h"
#include "support/TestDir.h"
#include "support/TrashHome.h"

using namespace kalvo;

namespace {

// Answers every message box with the scripted answer and records what was asked.
class RecordingPrompt final : public PromptService {
public:
    PromptAnswer answer = PromptAnswer::Ok;
    QList<PromptRequest> asked;

    PromptAnswer ask(const PromptRequest& request) override
    {
        asked.append(request);
        return answer;
    }
    // Gives no text, and wait() below reports Cancelled without calling its condition, so neither
    // can hold up a test.
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    WaitOutcome wait(const QString&, const QString&, const std::function<bool()>&) override
    {
        return WaitOutcome::Cancelled;
    }
};

// Runs `action` on the top-level window of that object name as soon as it is shown and
// `ready`; the
// windows under test run their own modal loops, which process the timer.
void whenShown(
    const QString& name, std::function<void(QWidget*)> action,
    std::function<bool(QWidget*)> ready = [](QWidget*) { return true; })
{
    // The timer outlives this call and serves one window, so each expected window needs a call of
    // its own. The name and both functions are copied into the lambda, but variables they capture
    // by reference must last until the window has been handled.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action, ready] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->objectName() == name && ready(window)) {
                // Stopped before the action, which may process events and would otherwise be
                // entered again. deleteLater() is used because the running lambda belongs to a
                // connection of this timer.
                timer->stop();
                timer->deleteLater();
                action(window);
                // The action may have closed windows, so the rest of the list is not looked at.
                return;
            }
        }
    });
    timer->start();
}

void click(QWidget* window, const char* button)
{
    auto* found = window->findChild<QPushButton*>(QString::fromLatin1(button));
    // A missing button marks the running test as failed, but leaves only this function.
    QVERIFY(found);
    found->click();
}

} // namespace

class TestShellUi final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        // The prompt is registered by address, so cleanupTestCase() takes it out again before the
        // member is destroyed.
        setPromptService(&m_prompt);
        // A confirmation that failed to hold the deletion back would trash into this.
        QVERIFY(m_trash.isOwn());
    }
    void init()
    {
        m_prompt.asked.clear();
        m_prompt.answer = PromptAnswer::Ok;
    }
    void cleanupTestCase() { setPromptService(nullptr); }

    void cancelInTheProgressWindowStopsTheBatch()
    {
        test::TestDir dir;
        QStringList sources;
        for (int i = 0; i < 100; ++i)
            sources.append(dir.createFile(QStringLiteral("src/%1").arg(i, 2, 10, QChar(u'0')), "x"));
        // Makes the target folder exist, and is the one entry taken off the count below.
        dir.createFile("dst/keep", "");
        // Becomes 1 only when the window was seen with the caption "Copying"; with another title
        // it is 0.
        int shownCaption = 0;
        // Cancel once an item is finished, so that the batch is seen to stop in the middle.
        whenShown(
            "frmFileOperation",
            [&shownCaption](QWidget* window) {
                shownCaption = window->windowTitle() == "Copying";
                click(window, "cmdCancel");
            },
            [](QWidget* window) { return window->findChild<QProgressBar*>("prgProgress")->value() >= 1; });
        bool aborted = false;
        const int result = copyFiles(joinFileList(sources), dir.filePath("dst"), CollisionMode::Ask, aborted);

        // Cancelling is reported through `aborted` and is not an error, so the result stays 0.
        QCOMPARE(result, 0);
        QVERIFY(aborted);
        QCOMPARE(shownCaption, 1);
        const int copied = QDir(dir.filePath("dst")).entryList(QDir::Files).size() - 1;
        QVERIFY2(copied >= 1 && copied < 100, qPrintable(QString::number(copied)));
        QVERIFY(m_prompt.asked.isEmpty());
    }

    void theReplaceQuestionCanAnswerForAllItems()
    {
        test::TestDir dir;
        const QStringList sources {dir.createFile("src/a", "new"), dir.createFile("src/b", "new")};
        dir.createFile("dst/a", "old");
        dir.createFile("dst/b", "old");
        int questions = 0;
        std::function<void(QWidget*)> answer = [&](QWidget* window) {
            ++questions;
            QVERIFY(window->findChild<QLabel*>("lblText")->text().contains(dir.filePath("dst/a")));
            click(window, "cmdReplaceAll");
        };
        whenShown("frmReplaceQuestion", answer);
        // Starts as true, so the false checked below has to come from copyFiles().
        bool aborted = true;
        const int result = copyFiles(joinFileList(sources), dir.filePath("dst"), CollisionMode::Ask, aborted);
        QCOMPARE(result, 0);
        QVERIFY(!aborted);
        // The answer given for dst/a also covers dst/b, which is replaced without a second
        // question.
        QCOMPARE(questions, 1);
        QCOMPARE(dir.read("dst/a"), QByteArray("new"));
        QCOMPARE(dir.read("dst/b"), QByteArray("new"));
    }

    void aPlainSourceGoesIntoTheTargetAndAListNamesEachTarget()
    {
        test::TestDir dir;
        const QString source = dir.createFile("a.txt", "a");
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        bool aborted = false;
        // With plain paths the target is a folder and the file keeps its name. With joinFileList()
        // on both sides each target is a full new path, so the file can be renamed, here to b.txt
        // and later c.txt.
        QCOMPARE(copyFiles(source, dir.filePath("folder"), CollisionMode::Ask, aborted), 0);
        QCOMPARE(dir.read("folder/a.txt"), QByteArray("a"));
        QCOMPARE(copyFiles(joinFileList({source}), joinFileList({dir.filePath("b.txt")}), CollisionMode::Ask,
                     aborted),
            0);
        QCOMPARE(dir.read("b.txt"), QByteArray("a"));
        QCOMPARE(moveFiles(joinFileList({source}), joinFileList({dir.filePath("c.txt")}), CollisionMode::Ask,
                     aborted),
            0);
        QCOMPARE(dir.read("c.txt"), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(source));
    }

    void failuresAreShownOnceAndGiveANonZeroResult()
    {
        test::TestDir dir;
        const QString missing = dir.filePath("missing.txt");
        const QString other = dir.filePath("other.txt");
        // Neither file exists. No confirmation is asked for, so the one request recorded is the
        // failure message, and it names both items.
        const int result
            = deleteFiles(joinFileList({missing, other}), DeleteMode::ForGood, DeleteConfirmation::None);
        QCOMPARE(result, int(ErrorCode::PathAccess));
        QCOMPARE(m_prompt.asked.size(), 1);
        QCOMPARE(m_prompt.asked[0].icon, PromptIcon::Critical);
        QVERIFY(m_prompt.asked[0].text.startsWith("2 item(s) could not be processed:"));
        QVERIFY(m_prompt.asked[0].text.contains(missing));
        QVERIFY(m_prompt.asked[0].text.contains(other));
    }

    void aDeclinedConfirmationDeletesNothing()
    {
        test::TestDir dir;
        const QString file = dir.createFile("a.txt", "a");
        m_prompt.answer = PromptAnswer::No;
        // Declining gives 0 and not an error code, so the file itself is checked as well.
        QCOMPARE(deleteFiles(joinFileList({file}), DeleteMode::Trash, DeleteConfirmation::Ask), 0);
        QCOMPARE(m_prompt.asked.size(), 1);
        QCOMPARE(m_prompt.asked[0].text,
            QStringLiteral("Do you really want to move \"%1\" to the trash?").arg(file));
        QVERIFY(QFileInfo::exists(file));
    }

    void theStatusLineShortensTheSelectedPathInTheMiddle()
    {
        test::TestDir dir;
        const QString deep = dir.filePath("a-rather-long-folder-name/another-rather-long-folder-name/"
                                          "yet-another-long-folder/the-end-folder");
        QVERIFY(QDir().mkpath(deep));
        FolderBrowserOptions options;
        options.statusLine = true;
        FolderBrowser browser("Choose", deep, options);
        // Too narrow for the long path, so the status line has to shorten it.
        browser.resize(300, 400);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        auto* status = browser.findChild<QLabel*>("lblStatus");
        QVERIFY(status);
        // The text may be set only after some events, so this polls until it is there.
        QTRY_VERIFY(status->text().startsWith("Auswahl: "));
        const QString text = status->text();
        QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
        QVERIFY(text.endsWith("the-end-folder"));
        // The prefix has 9 characters, so mid(9) begins with the path. Together with the check of
        // the end this shows that the cut is in the middle.
        QVERIFY(text.mid(9).startsWith(deep.left(2)));
        QVERIFY(status->fontMetrics().horizontalAdvance(text) <= status->contentsRect().width());
        QCOMPARE(browser.selectedPath(), deep);
    }

    void theFolderBrowserReturnsTheChoiceOrNothing()
    {
        test::TestDir dir;
        const QString start = dir.filePath("start");
        QVERIFY(QDir().mkpath(start));
        // Armed before the call, since browseForFolder() returns only after the window has been
        // closed.
        whenShown("frmBrowseFolder", [](QWidget* window) { click(window, "cmdOK"); });
        QCOMPARE(browseForFolder("Choose", start, nullptr), start);
        whenShown("frmBrowseFolder", [](QWidget* window) { click(window, "cmdCancel"); });
        QCOMPARE(browseForFolder("Choose", start, nullptr), QString());
    }

    // Black is 0 and a valid choice, so cancelling needs a value that no colour has, here -1.
    void chooseColorGivesBlackAsZeroAndCancelAsMinusOne()
    {
        whenShown("dlgChooseColor", [](QWidget* window) {
            auto* dialog = qobject_cast<QColorDialog*>(window);
            dialog->setCurrentColor(Qt::black);
            dialog->accept();
        });
        QCOMPARE(chooseColor(nullptr), 0);
        whenShown("dlgChooseColor", [](QWidget* window) {
            auto* dialog = qobject_cast<QColorDialog*>(window);
            dialog->setCurrentColor(QColor(1, 2, 3));
            dialog->accept();
        });
        // Red is in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201.
        QCOMPARE(chooseColor(nullptr), 0x030201);
        whenShown("dlgChooseColor", [](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
        QCOMPARE(chooseColor(nullptr), -1);
    }

    void thePropertiesWindowListsTheFilesFacts()
    {
        test::TestDir dir;
        const QString file = dir.createFile(
            "report.txt", QByteArray(1234, 'x'), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        // Set explicitly, so that the expected rw-r--r-- does not depend on the umask of the
        // process.
        QVERIFY(QFile::setPermissions(
            file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // The window is not shown here; its labels are already filled after construction.
        FilePropertiesDialog dialog(file);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Properties of report.txt"));
        QCOMPARE(dialog.findChild<QLabel*>("lblName")->text(), QStringLiteral("report.txt"));
        QCOMPARE(dialog.findChild<QLabel*>("lblFolder")->text(), QDir::cleanPath(dir.path()));
        QCOMPARE(dialog.findChild<QLabel*>("lblSize")->text(), QStringLiteral("1,234 bytes"));
        QCOMPARE(dialog.findChild<QLabel*>("lblModified")->text(), QStringLiteral("2001-02-03 04:05:06"));
        QCOMPARE(dialog.findChild<QLabel*>("lblPermissions")->text(), QStringLiteral("rw-r--r--"));
    }

    void shellOpenReportsAMissingDocument()
    {
        test::TestDir dir;
        QCOMPARE(shellOpen(dir.filePath("missing.pdf")), ShellOpenFileNotFound);
        QVERIFY(getShellIcon(dir.filePath("missing.pdf")).isNull());
        QVERIFY(!getShellIcon(dir.path(), ShellIcon::OpenFolder).isNull());
    }

private:
    RecordingPrompt m_prompt;
    test::TrashHome m_trash;
};

QTEST_MAIN(TestShellUi)
#include "test_shell_ui.moc"
