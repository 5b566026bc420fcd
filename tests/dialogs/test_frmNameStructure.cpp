#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "app/AppState.h"
#include "app/main_window_texts.h"
#include "dialogs/ActionContext.h"
#include "dialogs/stored_structures.h"
#include "dialogs/ui/detail/StructureWidgets.h"
#include "dialogs/ui/frmNameStructure.h"
#include "engine/rename_history.h"
#include "engine/rename_run.h"
#include "filelist/FileIntake.h"
#include "filelist/preview_refresh.h"
#include "platform/ini_file.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// The main window's texts that the caption borrows.
class MainTexts final : public MainWindowTexts {
public:
    // Registers itself for as long as the object lives, so a test gets these texts just by holding
    // one on the stack. It must exist before the form is opened if the caption is to use them.
    MainTexts() { setMainWindowTexts(this); }
    ~MainTexts() override { setMainWindowTexts(nullptr); }
    QString menuCaption(const QString& menu) const override
    {
        // Answers for one menu key and gives an empty text for any other. The ampersand is a menu
        // mnemonic that the window title must not show.
        return menu == u"mnuRenameStructure" ? QStringLiteral("&Name structure") : QString();
    }
    QString applyScopeText() const override { return QStringLiteral("selected files"); }
};

// The main window as the editor sees it: a real store, a scope and a counting refresh.
class TestContext final : public ActionContext {
public:
    // Construction registers the context and destruction clears the registration. Two of them must
    // not overlap: the one destroyed first would unregister the other.
    TestContext() { setActionContext(this); }
    ~TestContext() override { setActionContext(nullptr); }
    FileListStore& fileList() override { return rows; }
    int applyScopeIndex() const override { return scope; }
    void refreshPreview() override
    {
        // Counted before the rows are refreshed, so a test can tell whether an apply came as far
        // as refreshing. The call made while rows are added counts too.
        ++refreshes;
        refreshPreviewRows(rows, ListViewStyle::Details);
    }

    FileListStore rows;
    // With 0 the structure goes to all rows, with 1 to the selected ones.
    int scope = 0;
    int refreshes = 0;
};

// What the window system delivers for a drop: the drag entering at the point, then the drop.
void dropOn(QWidget* target, QPoint at, const QMimeData* data)
{
    // The enter event has to come first, since Qt delivers a drop to the widget that accepted the
    // drag entering. Without an accepted enter the drop does nothing.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Reads the new names in row order, so the result can be compared directly when the test added the
// rows itself.
QStringList newNames(const FileListStore& store)
{
    QStringList names;
    for (int i = 0; i < store.rowCount(); ++i)
        names << store.row(i).newName();
    return names;
}

// Takes its own copy to sort. Used where rows come from a folder scan, whose order the test does
// not rely on.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// QtTest calls init() before and cleanup() after each test slot, while the object and its two
// folders live for the whole run. Whatever a test leaves in them must therefore be removed between
// tests.
class TestFrmNameStructure final : public QObject {
    Q_OBJECT

    test::TestDir m_data;
    // Kept apart from the data folder because one test takes this whole folder into the list and
    // cleanup() deletes all its entries. The stored structures file must not be among them.
    test::TestDir m_files;
    // Held by pointer so that a test can drop it and open the dialog with no main window. It has
    // to be empty when init() assigns a new one: the old object would otherwise be destroyed after
    // the new one registered, and clear that registration.
    std::unique_ptr<TestContext> m_context;
    // Not owned here; the form loader keeps the form. Once the dialog has closed the pointer is
    // stale until open() sets it again.
    frmNameStructure* m_form = nullptr;

    // Finds a control by object name and type. A wrong name or type aborts the run with the name
    // in the message, so callers need no null check.
    template<typename T> T* control(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QTreeWidget* list() const { return control<QTreeWidget>("lstStructures"); }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    detail::StructureTextBox* structureBox() const
    {
        return control<detail::StructureTextBox>("txtStructure");
    }
    // A widget counts as visible in Qt only when its parents are shown as well, so this tells the
    // two pages apart only after open().
    bool onEditPage() const { return control<QWidget>("frameEdit")->isVisible(); }

    // Must run before open() for the entries to appear. The bytes are given exactly as they should
    // stand on disk, line ends included.
    void writeFile(const QByteArray& bytes) { m_data.createFile("structures.zqp", bytes); }

    void open()
    {
        // Fetched anew on each call, so a test can close the dialog and open it again to see what
        // was really stored.
        m_form = &FormLoader::load<frmNameStructure>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    bool isClosed()
    {
        // A widget deleted with deleteLater() stays alive until the event loop runs, and no loop
        // runs between two test steps. Delivering the pending deletions by hand lets the loader be
        // asked straight away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FormLoader::loaded<frmNameStructure>() == nullptr;
    }

    void addRows(const QStringList& names)
    {
        // Each file holds its own original name as content, so after a rename on disk the content
        // still tells which file it was.
        for (const QString& name : names)
            m_context->rows.appendRow(FileRow(m_files.createFile(name, name.toUtf8()), m_files.path(), name));
        // Fills the new names before the dialog opens. This is refresh number one, so a test
        // expecting a count of 1 at the end says that the dialog added none.
        m_context->refreshPreview();
    }

    QStringList listed() const
    {
        // Joins the two columns as name=structure, for example "B=<EXT>", so that one comparison
        // covers the entries, their order and their text.
        QStringList entries;
        for (int k = 0; k < list()->topLevelItemCount(); ++k)
            entries << list()->topLevelItem(k)->text(0) + u'=' + list()->topLevelItem(k)->text(1);
        return entries;
    }

    // Rows count from 0. Changing the current item is what a click does too, so the boxes follow
    // it. A row that does not exist must not be passed.
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

private slots:
    void init()
    {
        // The state is global and outlives a test, so the reset comes first; done later, it would
        // undo the language file and data path set below.
        resetAppState();
        clearIniCache();
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        appState().strDataPath = m_data.path();
        // The data folder is shared by all tests, so a list stored by the one before has to go.
        // Tests without writeFile() rely on starting with no file.
        QFile::remove(m_data.filePath("structures.zqp"));
        m_context = std::make_unique<TestContext>();
    }

    void cleanup()
    {
        // Forms go first because they work on the rows and the context, which the reset two lines
        // down destroys.
        FormLoader::unloadAll();
        m_form = nullptr;
        m_context.reset();
        for (const QString& name : m_files.entries())
            QFile::remove(m_files.filePath(name));
    }

    void opensOnTheStoredListWithTheFirstEntrySelected()
    {
        // A header line, then one line per entry with a semicolon after each field. The blank line
        // in between must not become an entry, and the comma inside the date element must stay
        // part of the structure.
        writeFile(
            "Name;Structure;\r\nUpper;<UC><NAME></UC><.EXT>;\r\n\r\nDated;<DT(M,yyyy)>_<NAME><.EXT>;\r\n");
        addRows({"one.txt", "two.txt", "three.txt"});
        MainTexts texts;
        open();
        QCOMPARE(listed(), (QStringList {"Upper=<UC><NAME></UC><.EXT>", "Dated=<DT(M,yyyy)>_<NAME><.EXT>"}));
        QCOMPARE(box("txtName")->text(), QString("Upper"));
        QCOMPARE(structureBox()->toPlainText(), QString("<UC><NAME></UC><.EXT>"));
        QCOMPARE(box("txtFileName")->text(), QString("one.txt"));
        // The upper case element closes before the extension, so "one" becomes "ONE" while ".txt"
        // keeps its case.
        QCOMPARE(box("txtResult")->text(), QString("ONE.txt"));
        auto* sample = control<QScrollBar>("VScroll1");
        QCOMPARE(sample->minimum(), 1);
        // The bar picks the sample row and counts from 1, so three rows give the range 1 to 3.
        QCOMPARE(sample->maximum(), 3);
        QVERIFY(!onEditPage());
        QVERIFY(button("cmdStructureEdit")->isEnabled());
        // The menu caption loses its ampersand and the scope text follows in brackets.
        QCOMPARE(m_form->windowTitle(), QString("Name structure (selected files)"));
    }

    void previewsTheSelectedStructureOnEverySampleRow()
    {
        writeFile("Name;Structure;\r\nA;<UC><NAME></UC><.EXT>;\r\nB;[<NAME>];\r\n");
        addRows({"one.txt", "two.txt"});
        open();
        // Value 2 is the second row, which is index 1 in the store.
        control<QScrollBar>("VScroll1")->setValue(2);
        QCOMPARE(box("txtFileName")->text(), QString("two.txt"));
        QCOMPARE(box("txtResult")->text(), QString("TWO.txt"));
        // Item views receive the mouse on their viewport, and visualItemRect() gives viewport
        // coordinates, so both must be used together.
        QTest::mouseClick(
            list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->topLevelItem(1)).center());
        QCOMPARE(box("txtResult")->text(), QString("[two]"));
        // Trying structures in the dialog changes the result box alone. The row keeps its name
        // until the structure is applied.
        QVERIFY(m_context->rows.row(1).newName() == "two.txt");
    }

    void addsEditsAndDeletesEntries()
    {
        // Three entries to start with, so the suggested name carries the number 4, one more than
        // the list holds. Cancelling an addition must not use a number up.
        writeFile("Name;Structure;\r\nA;<NAME>;\r\nB;<EXT>;\r\nC;x;\r\n");
        addRows({"one.txt"});
        open();
        button("cmdStructureAdd")->click();
        QVERIFY(onEditPage());
        QCOMPARE(box("txtName")->text(), QString("Structure 4"));
        // The suggestion is selected, so typing replaces it at once.
        QCOMPARE(box("txtName")->selectedText(), QString("Structure 4"));
        QVERIFY(structureBox()->toPlainText().isEmpty());
        // OK needs both a structure and a name. The structure is still empty here, and further
        // down a name of blanks alone disables the button again.
        QVERIFY(!button("cmdStructureOK")->isEnabled());
        button("cmdStructureCancel")->click();
        // The default name is a text of the interface language.
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng");
        button("cmdStructureAdd")->click();
        QCOMPARE(box("txtName")->text(), QString("Struktur 4"));
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        QTest::keyClicks(structureBox(), "<NAME>_new");
        QVERIFY(button("cmdStructureOK")->isEnabled());
        box("txtName")->setText("   ");
        QVERIFY(!button("cmdStructureOK")->isEnabled());
        box("txtName")->setText("Fresh");
        button("cmdStructureOK")->click();
        QVERIFY(!onEditPage());
        QCOMPARE(listed().last(), QString("Fresh=<NAME>_new"));
        QCOMPARE(list()->currentItem()->text(0), QString("Fresh"));
        // The structure has no extension element, so "one.txt" gives "one_new" with nothing after
        // it.
        QCOMPARE(box("txtResult")->text(), QString("one_new"));

        select(1);
        button("cmdStructureEdit")->click();
        structureBox()->setPlainText("<.EXT>");
        button("cmdStructureOK")->click();
        // An edited entry is replaced where it stands, while an added one goes to the end of the
        // list.
        QCOMPARE(listed().at(1), QString("B=<.EXT>"));

        // Answers are used up in order: the first deletion is declined and leaves four entries,
        // the second is confirmed and removes A.
        test::ScriptedPrompt prompt({PromptAnswer::No, PromptAnswer::Yes});
        select(0);
        button("cmdStructureDel")->click();
        QCOMPARE(listed().size(), 4);
        button("cmdStructureDel")->click();
        QCOMPARE(listed(), (QStringList {"B=<.EXT>", "C=x", "Fresh=<NAME>_new"}));
        QCOMPARE(prompt.requests().front().defaultAnswer, PromptAnswer::No);
        QCOMPARE(prompt.requests().front().buttons, PromptButtons::YesNo);
        // After the first entry is deleted, the one that moves into its place is shown.
        QCOMPARE(box("txtName")->text(), QString("B"));
    }

    void storesOnApplyAndReloadsTheHardOnes()
    {
        addRows({"one.txt"});
        open();
        // Texts that a careless store would damage: the field separator and quotes inside a
        // structure, one that looks like a number, and one with a leading blank.
        const QStringList hard {R"(<NAME>;"x";<.EXT>)", "1.5", " <NAME>"};
        for (const QString& structure : hard) {
            button("cmdStructureAdd")->click();
            structureBox()->setPlainText(structure);
            button("cmdStructureOK")->click();
        }
        select(0);
        button("cmdApply")->click();
        // Read back from disk while the dialog is still open, which shows that Apply stores
        // without waiting for the window to close.
        const QList<StoredStructure> stored = loadStoredStructures(structuresFilePath()).entries;
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0].structure, hard[0]);
        // Only the elements are replaced: "one", then the literal ;"x"; and then ".txt".
        QCOMPARE(m_context->rows.row(0).newName(), QString(R"(one;"x";.txt)"));
        button("cmdCancel")->click();
        QVERIFY(isClosed());

        open();
        QCOMPARE(
            listed(), (QStringList {"Structure 1=" + hard[0], "Structure 2=1.5", "Structure 3= <NAME>"}));
    }

    // Deletes one entry and adds another, so a write on cancel would show even if the number of
    // entries were all that was compared.
    void cancelLeavesTheFileAsItWas()
    {
        const QByteArray before("Name;Structure;\r\nA;<NAME>;\r\nB;<EXT>;\r\n");
        writeFile(before);
        addRows({"one.txt"});
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        open();
        button("cmdStructureDel")->click();
        button("cmdStructureAdd")->click();
        structureBox()->setPlainText("<NAME>");
        button("cmdStructureOK")->click();
        button("cmdCancel")->click();
        QVERIFY(isClosed());
        // Compared byte by byte, so rewriting the same entries in another form would fail as well.
        QCOMPARE(m_data.read("structures.zqp"), before);
        open();
        QCOMPARE(listed(), (QStringList {"A=<NAME>", "B=<EXT>"}));
    }

    void dragsAnElementIntoTheStructure()
    {
        addRows({"one.txt"});
        open();
        button("cmdStructureAdd")->click();
        auto* elements = control<QTreeWidget>("lstElements");
        QVERIFY(elements->topLevelItemCount() > 10);
        QCOMPARE(elements->topLevelItem(0)->text(0), QString("<NAME>"));
        // Takes the mime data from the element list's own model, as a real drag does. The model
        // hands over a new object that the caller must delete, hence the unique_ptr.
        auto drop = [&](int element, QPoint at) {
            const QModelIndex index = elements->model()->index(element, 0);
            std::unique_ptr<QMimeData> data(elements->model()->mimeData({index}));
            dropOn(structureBox()->viewport(), at, data.get());
        };
        drop(0, QPoint(2, 2));
        QCOMPARE(structureBox()->toPlainText(), QString("<NAME>"));
        // A point far behind the short text, so the element is added after the existing one.
        drop(2, structureBox()->viewport()->rect().bottomRight() - QPoint(2, 2));
        QCOMPARE(structureBox()->toPlainText(), QString("<NAME><.EXT>"));
        QVERIFY(button("cmdStructureOK")->isEnabled());

        // A structure long enough to wrap: the drop lands between two characters of a
        // later line, not at the end.
        structureBox()->setPlainText(QString(300, u'a') + u'b' + QString(20, u'c'));
        QTextCursor at(structureBox()->document());
        at.setPosition(300);
        const QRect before = structureBox()->cursorRect(at);
        // Makes sure that the text really wrapped. If position 300 were still on the first line,
        // the drop below would not test a later line at all.
        QVERIFY(before.top() > structureBox()->cursorRect(QTextCursor(structureBox()->document())).top());
        // One pixel right of the caret between the last "a" and the "b", so the nearest gap is
        // still position 300 and the element goes in before the "b".
        drop(0, before.center() + QPoint(1, 0));
        QCOMPARE(structureBox()->toPlainText().indexOf("<NAME>"), 300);

        // A plain text drop from elsewhere is not taken.
        QMimeData foreign;
        // The box was refilled with plain letters above, so this text can be found there only if
        // the drop was taken.
        foreign.setText("<EXT>");
        dropOn(structureBox()->viewport(), QPoint(2, 2), &foreign);
        QVERIFY(!structureBox()->toPlainText().contains("<EXT>"));
    }

    void refusesToStoreAStructureThatFailsTheCheck()
    {
        addRows({"one.txt"});
        // Scripted with no answers; it serves to record the messages shown.
        test::ScriptedPrompt prompt;
        open();
        button("cmdStructureAdd")->click();
        // The stray bracket is the second character. The message counts from 1 and says position
        // 2, and the same character is selected in the box.
        structureBox()->setPlainText("a>b");
        button("cmdStructureOK")->click();
        QVERIFY(onEditPage());
        QVERIFY(listed().isEmpty());
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests().front().text.contains("position 2"));
        QCOMPARE(prompt.requests().front().title, QString("Error in the name structure"));
        QCOMPARE(structureBox()->textCursor().selectedText(), QString(">"));

        // Opening and closing elements are equal in number but in the wrong order, so counting
        // them would find nothing. Each kind gets its own message, which brings the total from 1
        // to 3.
        structureBox()->setPlainText("</LC></UC>x<UC><LC>");
        button("cmdStructureOK")->click();
        QCOMPARE(prompt.requests().size(), std::size_t(3));
        QVERIFY(prompt.requests()[1].text.contains("<UC>"));
        QVERIFY(prompt.requests()[2].text.contains("<LC>"));
    }

    void applyWithAWrongStructureStoresTheListAndOpensTheEditPage()
    {
        // The element is well formed but unknown, and it is already in the file, so it reaches the
        // list without passing the check on the edit page.
        writeFile("Name;Structure;\r\nBad;<NAME><NOPE>;\r\n");
        addRows({"one.txt"});
        test::ScriptedPrompt prompt;
        open();
        button("cmdStructureAdd")->click();
        // A second, correct entry, so the two entries found on disk later prove that the changed
        // list was stored although applying was refused.
        structureBox()->setPlainText("<NAME>_fine");
        button("cmdStructureOK")->click();
        // The new entry became current when it was added, so the wrong one has to be selected
        // again before OK.
        select(0);
        button("cmdOK")->click();
        QVERIFY(!isClosed());
        QVERIFY(onEditPage());
        QCOMPARE(loadStoredStructures(structuresFilePath()).entries.size(), 2);
        QCOMPARE(newNames(m_context->rows), QStringList {"one.txt"});
        // Still the one refresh from adding the rows: the refused structure touched neither the
        // names nor the preview.
        QCOMPARE(m_context->refreshes, 1);
        QCOMPARE(prompt.requests().back().text.contains("unknown"), true);
        // Corrected there, the entry itself takes the structure.
        structureBox()->setPlainText("<NAME>_mended");
        button("cmdStructureOK")->click();
        QCOMPARE(listed().first(), QString("Bad=<NAME>_mended"));
    }

    void checksExactlyTheStructureItApplies()
    {
        writeFile("Name;Structure;\r\nGood;<NAME>_ok;\r\n");
        addRows({"one.txt", "two.txt"});
        test::ScriptedPrompt prompt;
        open();
        button("cmdStructureEdit")->click();
        // Broken text that is then cancelled. The box must fall back to the stored structure,
        // because OK checks and applies that one and no message may appear.
        structureBox()->setPlainText("<BROKEN");
        button("cmdStructureCancel")->click();
        QCOMPARE(structureBox()->toPlainText(), QString("<NAME>_ok"));
        button("cmdOK")->click();
        QVERIFY(prompt.requests().empty());
        QVERIFY(isClosed());
        QCOMPARE(newNames(m_context->rows), (QStringList {"one_ok", "two_ok"}));
    }

    void appliesToTheRowsOfTheScopeOnly()
    {
        writeFile("Name;Structure;\r\nUp;<UC><NAME></UC><.EXT>;\r\n");
        addRows({"one.txt", "two.txt"});
        // Row index 1 is the second file. Scope 1 takes the selected rows, so the first file keeps
        // its name.
        m_context->rows.setSelected(1, true);
        m_context->scope = 1;
        open();
        button("cmdOK")->click();
        QCOMPARE(newNames(m_context->rows), (QStringList {"one.txt", "TWO.txt"}));
    }

    void applyWithNoEntryAppliesNothing()
    {
        writeFile("Name;Structure;\r\nOnly;<UC><NAME></UC>;\r\n");
        addRows({"one.txt"});
        test::ScriptedPrompt prompt({PromptAnswer::Yes});
        open();
        button("cmdStructureDel")->click();
        QVERIFY(!button("cmdStructureEdit")->isEnabled());
        button("cmdOK")->click();
        QVERIFY(isClosed());
        QCOMPARE(newNames(m_context->rows), QStringList {"one.txt"});
        // With no entry left there is nothing to apply, so the count stays at the refresh made by
        // addRows(). The list is stored all the same, as a header without entries.
        QCOMPARE(m_context->refreshes, 1);
        QCOMPARE(m_data.read("structures.zqp"), QByteArray("Name;Structure;\r\n"));
    }

    void neverOverwritesAFileItCouldNotRead()
    {
        // The line without a field separator makes the whole file unreadable, so even the valid
        // entry A is not listed. Writing the list back would lose the user's content, hence the
        // byte comparison after Apply.
        const QByteArray before("Name;Structure;\r\nsome notes\r\nA;<NAME>;\r\n");
        writeFile(before);
        addRows({"one.txt"});
        test::ScriptedPrompt prompt;
        open();
        QVERIFY(listed().isEmpty());
        button("cmdStructureAdd")->click();
        structureBox()->setPlainText("<NAME>_x");
        button("cmdStructureOK")->click();
        button("cmdApply")->click();
        QCOMPARE(m_data.read("structures.zqp"), before);
        QCOMPARE(prompt.requests().size(), std::size_t(1));
        QVERIFY(prompt.requests().front().text.contains("structures.zqp"));
        // The dialog goes on working: the structure is applied all the same.
        QCOMPARE(newNames(m_context->rows), QStringList {"one_x"});
    }

    void opensWithoutAFileAndWithoutRows()
    {
        // Destroying the context also clears its registration, so the dialog runs with no main
        // window behind it.
        m_context.reset();
        open();
        QVERIFY(listed().isEmpty());
        // With no rows the upper end stays at 1 and does not fall to 0.
        QCOMPARE(control<QScrollBar>("VScroll1")->maximum(), 1);
        QVERIFY(box("txtFileName")->text().isEmpty());
        button("cmdStructureAdd")->click();
        structureBox()->setPlainText("<NAME>");
        button("cmdStructureOK")->click();
        button("cmdOK")->click();
        QVERIFY(isClosed());
        // The list is saved, and its file created, even though there were no rows to apply the
        // structure to.
        QCOMPARE(loadStoredStructures(structuresFilePath()).entries.size(), 1);
    }

    void enterPressesOKAndEscapeKeepsTheWindowOpen()
    {
        writeFile("Name;Structure;\r\nUp;<UC><NAME></UC><.EXT>;\r\n");
        addRows({"one.txt"});
        open();
        // A plain QDialog closes on Escape; this one must not.
        QTest::keyClick(m_form, Qt::Key_Escape);
        QVERIFY(!isClosed());
        button("cmdStructureEdit")->click();
        // On the edit page Return must neither break the structure into two lines nor close the
        // dialog.
        QTest::keyClick(structureBox(), Qt::Key_Return);
        QCOMPARE(structureBox()->toPlainText(), QString("<UC><NAME></UC><.EXT>"));
        QVERIFY(!isClosed());
        // Back to the list page first, since Return counts as OK from there.
        button("cmdStructureCancel")->click();
        QTest::keyClick(list(), Qt::Key_Return);
        QVERIFY(isClosed());
        QCOMPARE(newNames(m_context->rows), QStringList {"ONE.txt"});
    }

    void takesAFolderThroughStructureUndoAndTakingTheChanges()
    {
        // Set before the rename, whose history is read back at the end.
        appState().boolProtocolRen = true;
        // The second structure appends the first character of the name, so "alpha" becomes
        // "alpha_a".
        writeFile(
            "Name;Structure;\r\nUpper;<UC><NAME></UC><.EXT>;\r\nNumbered;<NAME>_<NAME_L(1)><.EXT>;\r\n");
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
            m_files.createFile(name, name);
        IntakeHooks hooks;
        hooks.refreshPreview = [this] { m_context->refreshPreview(); };
        FileIntake intake(m_context->rows, hooks);
        intake.addFolderToList(m_files.path());
        m_context->refreshPreview();
        QCOMPARE(m_context->rows.rowCount(), 3);

        open();
        button("cmdOK")->click();
        QCOMPARE(sorted(newNames(m_context->rows)), (QStringList {"ALPHA.txt", "BETA.txt", "GAMMA.txt"}));
        // Up to here only names in the list have changed. The undo puts the file names back, so
        // the second structure starts from "alpha" and not from "ALPHA".
        undoNewNames(m_context->rows);
        m_context->refreshPreview();
        QCOMPARE(sorted(newNames(m_context->rows)), (QStringList {"alpha.txt", "beta.txt", "gamma.txt"}));

        open();
        select(1);
        button("cmdOK")->click();
        QCOMPARE(
            sorted(newNames(m_context->rows)), (QStringList {"alpha_a.txt", "beta_b.txt", "gamma_g.txt"}));
        // The first step that touches the disk; before it the new names existed in the rows alone.
        const RenameReport report = renameFiles(m_context->rows, AllRows);
        QVERIFY(report.failures.isEmpty());
        m_context->refreshPreview();
        QCOMPARE(m_files.entries(), (QStringList {"alpha_a.txt", "beta_b.txt", "gamma_g.txt"}));
        // The content is the name the file was created with, so this is the same file renamed and
        // not a new one.
        QCOMPARE(m_files.read("beta_b.txt"), QByteArray("beta.txt"));
        const QList<HistoryEntry> history = loadHistoryData();
        QCOMPARE(history.size(), 3);
        QStringList renames;
        // Joined to one text per entry and sorted, so the order of the history does not matter.
        for (const HistoryEntry& entry : history)
            renames << entry.oldName + u'>' + entry.newName;
        renames.sort();
        QCOMPARE(
            renames, (QStringList {"alpha.txt>alpha_a.txt", "beta.txt>beta_b.txt", "gamma.txt>gamma_g.txt"}));
        QCOMPARE(history.first().folder, m_files.path());
    }
};

// Supplies main() with a QApplication, which the widgets need. As the Q_OBJECT class is defined in
// this source file, its moc output must be included below.
QTEST_MAIN(TestFrmNameStructure)
#include "test_frmNameStructure.moc"
