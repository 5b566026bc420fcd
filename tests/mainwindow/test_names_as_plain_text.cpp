/*
 * Checks that file names, script names and an update description that look like markup reach the
 * user exactly as written. For each window, a function brings the text on screen or into a control
 * and returns it as Shown records: the raw text, plus the text format where the control has one.
 * readText then works out what Qt would display, and the test looks for the name in that. The
 * cross product of windows and names forms the test rows, each with a fresh NameFixture. A
 * function that cannot drive its window returns an empty list, which the test counts as a failure.
 */
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "app/ui/frmAutoUpdate.h"
#include "dialogs/stored_structures.h"
#include "dialogs/ui/frmNameStructure.h"
#include "engine/rename_history.h"
#include "engine/rename_report.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmNotRenamed.h"
#include "filelist/FileListModel.h"
#include "platform/ui/FileOperationDialog.h"
#include "platform/ui/FilePropertiesDialog.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/ReplaceQuestion.h"
#include "platform/ui/WidgetPrompt.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedPrompt.h"
#include "tools/ui/frmSynchronize.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// One text as it was handed to Qt: a label's or a message box's text with its format, or a
// tooltip, which Qt shows as rich text whenever Qt::mightBeRichText says so.
struct Shown {
    // Names the place in failure messages.
    QString what;
    QString given = {};
    Qt::TextFormat format = Qt::AutoText;
    // True for labels and message boxes, whose format must be PlainText; false for tooltips, which
    // have no such property and are judged by the text they would show.
    bool hasFormat = false;
};

// What the user reads of it.
QString readText(const Shown& shown)
{
    const bool rich
        = shown.format == Qt::RichText || (shown.format == Qt::AutoText && Qt::mightBeRichText(shown.given));
    if (!rich)
        return shown.given;
    QTextDocument document;
    // Rendering shows what gets lost: "<b>draft.txt" reads as "draft.txt", and "1 &lt;  2.txt" as
    // "1 < 2.txt" with a single blank. toPlainText turns non-breaking spaces into ordinary ones,
    // so a text escaped with them still matches.
    document.setHtml(shown.given);
    return document.toPlainText();
}

Shown ofLabel(QLabel* label, const QString& what)
{
    // A missing label gives a record without text, so the test fails at the name check and its
    // message says what was not found.
    if (!label)
        return {what + QStringLiteral(" (not found)")};
    return {what, label->text(), label->textFormat(), true};
}

Shown ofToolTip(const QString& what, const QString& tip)
{
    return {what, tip};
}

// A file whose name reads as markup, in a folder of the same name, beside a main window.
struct NameFixture : MainWindowFixture {
    // The base class and then the members are built in order of declaration, so files is ready
    // when folder and path are derived from it. For "<b>draft.txt" the path ends in
    // "<b>draft.txt/<b>draft.txt", so a text showing just the folder must hold the name too.
    explicit NameFixture(const QString& markup)
        : name(markup)
        , folder(files.path() + markup + u'/')
        , path(files.createFile(markup + u'/' + markup, "x"))
    { }

    // The main window with the file listed.
    frmMain& listed()
    {
        frmMain& main = window();
        main.addFileToList(path);
        main.refreshPreview();
        return main;
    }

    QString name;
    QString folder;
    QString path;
};

QPoint cellCentre(int column)
{
    QTableView* view = MainWindowFixture::list();
    // The rectangle is in viewport coordinates, which is why mouse and help events go to the
    // viewport. Row 0 must exist, so listed() has to run first.
    return view->visualRect(MainWindowFixture::window().model().index(0, column)).center();
}

QList<Shown> rowPanel(NameFixture& fixture)
{
    frmMain& main = fixture.listed();
    // A click on the name cell makes the file current, as a user would, and the panel's three
    // labels are read afterwards.
    QTest::mouseClick(MainWindowFixture::list()->viewport(), Qt::LeftButton, {}, cellCentre(2));
    QList<Shown> shown;
    for (int i = 1; i <= 3; ++i)
        shown.append(ofLabel(main.controls().get<QLabel>(u"lbl2", i), QStringLiteral("lbl2(%1)").arg(i)));
    return shown;
}

// The tooltip of the folder, name and new name cells, as the list shows it on a pause.
QList<Shown> listToolTips(NameFixture& fixture)
{
    fixture.listed();
    QWidget* viewport = MainWindowFixture::list()->viewport();
    QList<Shown> shown;
    for (int column = 1; column <= 3; ++column) {
        const QPoint at = cellCentre(column);
        // From beside the point, so that the list sees the pointer move onto the cell.
        QTest::mouseMove(viewport, at - QPoint(1, 0));
        QTest::mouseMove(viewport, at);
        // Sending the help event directly spares the wait for the tooltip delay; the list answers
        // it as it would a real pause.
        QHelpEvent pause(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &pause);
        // Read before the tooltip is hidden ahead of the next cell.
        shown.append(ofToolTip(QStringLiteral("cell %1").arg(column), QToolTip::text()));
        QToolTip::hideText();
    }
    return shown;
}

// A saved script of that name, chosen from the script toolbar's menu.
QList<Shown> chosenScript(NameFixture& fixture)
{
    // The script is on disk before the window is asked for. Its shown name comes from the Name
    // entry, not from the file name.
    fixture.data.createFile(QStringLiteral("Script/20240102030405.zqs"),
        "[Main]\r\nName=" + fixture.name.toUtf8() + "\r\nSteps=0\r\n");
    frmMain& main = fixture.listed();
    ScriptedPrompt prompt;
    // value(0) yields null for an empty menu instead of failing an index check, and the null leads
    // to the empty result.
    QAction* entry
        = MainWindowFixture::toolButton("btnbarScript", "RunSelectedScript")->menu()->actions().value(0);
    if (!entry)
        return {};
    entry->trigger();
    return {ofLabel(main.findChild<QLabel*>(QStringLiteral("lblSelectedScript")), "lblSelectedScript")};
}

// A script of that path played without anybody there: its note names the script.
QList<Shown> scriptNote(NameFixture& fixture)
{
    // Here the markup is in the file name itself, with .zqs added; the script has no Name entry.
    const QString script
        = fixture.files.createFile(fixture.name + u'/' + fixture.name + QStringLiteral(".zqs"),
            "[Main]\r\nSteps=1\r\n[1]\r\nType=11\r\n");
    frmMain& main = fixture.listed();
    ScriptedPrompt prompt;
    main.playScriptFile(script, ScriptPlay::Unattended);
    return {ofLabel(main.findChild<QLabel*>(QStringLiteral("Script")), "Script")};
}

// The delete confirmation, a message box of the running program's prompt service.
QList<Shown> messageBox(NameFixture& fixture)
{
    WidgetPrompt boxes([](PromptAnswer) { return QString(); });
    // The service points at a local object, so it has to be reset before this function returns.
    setPromptService(&boxes);
    // Stays like this if no box appears; having no text, it then fails the name check.
    Shown shown {QStringLiteral("message box (not shown)")};
    // confirmDelete blocks in the message box's own event loop, so the reader is queued beforehand
    // and runs inside that loop. Clicking No ends the box; without it the call would not return.
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = {QStringLiteral("message box"), box->text(), box->textFormat(), true};
            box->button(QMessageBox::No)->click();
        }
    });
    FileOperationDialog operation;
    operation.confirmDelete({fixture.path}, DeleteMode::Trash);
    setPromptService(nullptr);
    return {shown};
}

QList<Shown> replaceQuestion(NameFixture& fixture)
{
    ReplaceQuestion question(fixture.files.createFile(QStringLiteral("source")), fixture.path, nullptr);
    // The question is never shown: its label has its text once the dialog is constructed.
    return {ofLabel(question.findChild<QLabel*>(QStringLiteral("lblText")), "lblText")};
}

QList<Shown> operationProgress(NameFixture& fixture)
{
    FileOperationDialog operation;
    operation.resize(1600, 200);
    operation.show();
    // progress() is called once the dialog is really on screen; if that does not happen, the empty
    // result fails the test.
    if (!QTest::qWaitForWindowExposed(&operation))
        return {};
    operation.progress(0, 1, fixture.path);
    return {ofLabel(operation.findChild<QLabel*>(QStringLiteral("lblItem")), "lblItem")};
}

QList<Shown> fileProperties(NameFixture& fixture)
{
    FilePropertiesDialog properties(fixture.path);
    return {ofLabel(properties.findChild<QLabel*>(QStringLiteral("lblName")), "lblName"),
        ofLabel(properties.findChild<QLabel*>(QStringLiteral("lblFolder")), "lblFolder")};
}

QList<Shown> folderBrowser(NameFixture& fixture)
{
    FolderBrowserOptions options;
    options.statusLine = true;
    FolderBrowser browser(QStringLiteral("Choose"), fixture.folder, options);
    browser.resize(1600, 400);
    browser.show();
    auto* status = browser.findChild<QLabel*>(QStringLiteral("lblStatus"));
    // The status line is filled some time after the browser is shown, so the event loop runs until
    // it has text or the wait times out.
    if (!status || !QTest::qWaitFor([status] { return !status->text().isEmpty(); }))
        return {};
    return {ofLabel(status, "lblStatus")};
}

// The tooltips of the row's cells that hold the name.
QList<Shown> itemToolTips(const QTreeWidget* list, const QString& name)
{
    QList<Shown> shown;
    // A null list skips the loop and gives an empty result, which the test rejects.
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        for (int column = 0; column < item->columnCount(); ++column) {
            // Cells without the name are passed over. One that holds it but has no tooltip is
            // still recorded, with an empty text, and so fails.
            if (item->text(column).contains(name))
                shown.append(
                    ofToolTip(QStringLiteral("row %1 column %2").arg(i).arg(column), item->toolTip(column)));
        }
    }
    return shown;
}

QList<Shown> history(NameFixture& fixture)
{
    QFile file(historyFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(
        historyLine(QStringLiteral("20240101000000"), fixture.folder, fixture.name, QStringLiteral("new.txt"))
            .toUtf8()
        + "\r\n");
    // Closing flushes the line to disk before the window is loaded and reads it.
    file.close();
    auto& window = FormLoader::load<FrmHistory>();
    window.show();
    return itemToolTips(window.findChild<QTreeWidget*>(QStringLiteral("lstFiles")), fixture.name);
}

QList<Shown> notRenamed(NameFixture& fixture)
{
    FileListStore store;
    RenameReport report;
    // The report is made by hand, without a rename. Source and target both lie in the folder that
    // bears the name, so either path contains it.
    report.failures.append(
        {ErrorCode::TargetExists, fixture.path, fixture.folder + QStringLiteral("taken.txt"), {}});
    auto& window = FormLoader::load<frmNotRenamed>();
    window.fill(store, report);
    return itemToolTips(window.findChild<QTreeWidget*>(QStringLiteral("lstNotRenamed")), fixture.name);
}

QList<Shown> synchronisation(NameFixture& fixture)
{
    const QString empty = fixture.files.path() + QStringLiteral("empty");
    // Compared with an empty folder, the file in the first one has no partner and so gives a
    // result row to inspect.
    QDir().mkpath(empty);
    QList<Shown> shown;
    // showSynchronize blocks, so the steps through the wizard are set up beforehand and run while
    // it is open. The result is read before Cancel closes it.
    ModalAnswer wizard("frmSynchronize", [&](QWidget* window) {
        auto& form = dynamic_cast<Form&>(*window);
        form.controls().get<QLineEdit>(u"txtPath", 1)->setText(fixture.folder);
        form.controls().get<QLineEdit>(u"txtPath", 2)->setText(empty);
        form.controls().get<QPushButton>(u"cmdNext")->click();
        shown = itemToolTips(form.controls().get<QTreeWidget>(u"lstResult"), fixture.name);
        form.controls().get<QPushButton>(u"cmdCancel")->click();
    });
    showSynchronize(nullptr);
    return shown;
}

QList<Shown> nameStructures(NameFixture& fixture)
{
    // The structure is stored before the form is loaded, so the form finds it when filling its
    // list; a failed write gives the empty result.
    if (!writeStoredStructures({{fixture.name, QStringLiteral("<NAME>")}}))
        return {};
    auto& window = FormLoader::load<frmNameStructure>();
    return itemToolTips(window.controls().get<QTreeWidget>(u"lstStructures"), fixture.name);
}

// The update server's description of an offer is outside text as much as a name is.
QList<Shown> updateOffer(NameFixture& fixture)
{
    auto& window = FormLoader::load<frmAutoUpdate>();
    window.setTag(QStringLiteral("ShowResults"));
    UpdateInfo info;
    info.answer = UpdateAnswer::UpdateAvailable;
    // The name under test goes into the description field; the other fields hold harmless text.
    info.update = {QStringLiteral("https://zq-software.example/setup.run"), QStringLiteral("Kalvo 2.0"),
        fixture.name, QStringLiteral("5000000")};
    window.setOffers(info);
    return {ofLabel(window.controls().get<QLabel>(u"lblUpdateInfo"), "lblUpdateInfo")};
}

struct WindowCase {
    const char* name;
    std::function<QList<Shown>(NameFixture&)> show;
};

const std::vector<WindowCase>& windowCases()
{
    // The test rows carry an index into this list, so it must be the same for the data function
    // and the test. A new window needs a function above and an entry here.
    static const std::vector<WindowCase> cases {
        {"row panel", rowPanel},
        {"list tooltip", listToolTips},
        {"chosen script", chosenScript},
        {"script note", scriptNote},
        {"message box", messageBox},
        {"replace question", replaceQuestion},
        {"operation progress", operationProgress},
        {"file properties", fileProperties},
        {"folder browser", folderBrowser},
        {"history", history},
        {"not renamed", notRenamed},
        {"synchronisation", synchronisation},
        {"name structures", nameStructures},
        {"update offer", updateOffer},
    };
    return cases;
}

} // namespace

class TestNamesAsPlainText final : public QObject {
    Q_OBJECT

private slots:
    void everyWindowShowsANameAsItIsWritten_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("name");
        // Names a folder may hold: no "/", so closing tags are left out, which Qt reads as
        // markup just the same. The entity's blanks show that an escaped text keeps them; the
        // ampersand, in a name Qt takes as plain, that a plain name is left as it is.
        const std::pair<const char*, const char*> names[]
            = {{"bold", "<b>draft.txt"}, {"picture", "<img src=x>.jpg"}, {"link", "<a href=x>link.txt"},
                {"entity", "1 &lt;  2.txt"}, {"ampersand", "Tom & Jerry.txt"}};
        // 14 windows with 5 names give 70 rows, labelled such as "row panel/bold".
        for (std::size_t i = 0; i < windowCases().size(); ++i) {
            for (const auto& [label, name] : names) {
                QTest::addRow("%s/%s", windowCases()[i].name, label) << int(i) << QString::fromLatin1(name);
            }
        }
    }

    void everyWindowShowsANameAsItIsWritten()
    {
        QFETCH(int, window);
        QFETCH(QString, name);
        NameFixture fixture(name);
        const QList<Shown> shown = windowCases()[std::size_t(window)].show(fixture);
        // Without this check a window that showed nothing would pass, as the loop below would have
        // no text to test.
        QVERIFY(!shown.isEmpty());
        for (const Shown& text : shown) {
            // The format is checked for each name, so a label left on AutoText fails even with
            // "Tom & Jerry.txt", which would read correctly.
            if (text.hasFormat)
                QVERIFY2(text.format == Qt::PlainText, qPrintable(text.what));
            const QString read = readText(text);
            // Containing is enough, because several texts put the name inside a path or a
            // sentence.
            QVERIFY2(read.contains(name), qPrintable(text.what + QStringLiteral(": ") + read));
        }
    }
};

QTEST_MAIN(TestNamesAsPlainText)
#include "test_names_as_plain_text.moc"
