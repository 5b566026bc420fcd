/*
 * Checks that a dialog's control values survive being saved to an ini file and loaded into a new
 * instance, both for settings and for recorded script steps. A test usually changes the controls,
 * saves them, compares the stored keys, and then loads them into a fresh dialog whose opening
 * state is known. That opening state matters: it is what must remain wherever a value is missing
 * or cannot be used. All cases share one directory, so the files they write are removed before
 * each case.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/settings_store.h"
#include "app/ui/control_values.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using test::addRow;

namespace {

// A dialog with one control of every kind that dialogs store.
class frmStore final : public QDialog, public Form {
public:
    frmStore()
        : Form(this, QStringLiteral("frmStore"))
    {
        auto* layout = new QVBoxLayout(this);
        txtPrefix = add(new QLineEdit(this), "txtPrefix");
        // Controls added with an index are stored under a key such as optMode(2). The three
        // buttons share one parent, so Qt unchecks the others when one is checked.
        for (int i = 0; i < 3; ++i)
            optMode[i] = add(new QRadioButton(this), "optMode", i);
        optMode[0]->setChecked(true);
        chkKeep = add(new QCheckBox(this), "chkKeep");
        VScroll1 = add(new QScrollBar(Qt::Vertical, this), "VScroll1");
        // Range and start value are chosen so that 42 is a valid change, 101 is out of range, and
        // an untouched bar is known by its 10.
        VScroll1->setRange(0, 100);
        VScroll1->setValue(10);
        HScroll1 = add(new QScrollBar(Qt::Horizontal, this), "HScroll1");
        cmbKind = add(new QComboBox(this), "cmbKind");
        cmbKind->addItems({"a", "b", "c"});
        lstOne = add(new QListWidget(this), "lstOne");
        lstOne->addItems({"x", "y", "z"});
        lstMany = add(new QListWidget(this), "lstMany");
        lstMany->setSelectionMode(QAbstractItemView::MultiSelection);
        lstMany->addItems({"0", "1", "2", "3", "4", "5"});
        txtPart[0] = add(new QLineEdit(this), "txtPart", 0);
        txtPart[1] = add(new QLineEdit(this), "txtPart", 1);
        // A text that is there from the start shows later whether a missing key leaves the control
        // alone or empties it.
        txtPart[0]->setText("first");
        add(new QLabel("Label", this), "lblInfo");
        add(new QPushButton("OK", this), "cmdOK");
        // The layout is itself a child of the dialog, which is why each child is cast first. The
        // widgets already have the dialog as parent, so adding them to the layout does not change
        // the list being walked.
        for (QObject* child : children()) {
            if (auto* widget = qobject_cast<QWidget*>(child))
                layout->addWidget(widget);
        }
    }

    // The default index of -1 is for a control that stands alone and whose key is its bare name.
    template<typename W> W* add(W* widget, const char* name, int index = -1)
    {
        return addControl(widget, QString::fromLatin1(name), index);
    }

    QLineEdit* txtPrefix;
    QRadioButton* optMode[3];
    QCheckBox* chkKeep;
    QScrollBar* VScroll1;
    QScrollBar* HScroll1;
    QComboBox* cmbKind;
    QListWidget* lstOne;
    QListWidget* lstMany;
    QLineEdit* txtPart[2];
};

// Sets every control away from the state the dialog opens with.
void setAll(frmStore& form)
{
    // Blanks at the start, in the middle and at the end test that none of them gets lost in the
    // ini file.
    form.txtPrefix->setText("  two  blanks ");
    form.optMode[2]->setChecked(true);
    form.chkKeep->setTristate(true);
    form.chkKeep->setCheckState(Qt::PartiallyChecked);
    form.VScroll1->setValue(42);
    form.HScroll1->setValue(5);
    form.cmbKind->setCurrentIndex(-1);
    form.lstOne->setCurrentRow(2);
    for (int row : {0, 2, 5})
        form.lstMany->item(row)->setSelected(true);
    form.txtPart[0]->setText("");
    form.txtPart[1]->setText("second");
}

// Gives a dialog in its opening state. Deletions that are still pending are carried out at once,
// because no event loop runs between two steps of a test. References to an earlier frmStore must
// not be used after this call.
frmStore& freshForm()
{
    FormLoader::unload<frmStore>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return FormLoader::load<frmStore>();
}

} // namespace

class TestControlValues final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        resetScriptState();
        clearIniCache();
        // The recording file script.tmp is expected in this data folder.
        appState().strDataPath = m_dir.path();
        appState().strSettingsFile = m_dir.filePath("settings.zqp");
        // The directory lives as long as the test object, so a file left by one case would be read
        // by the next.
        QFile::remove(appState().strSettingsFile);
        QFile::remove(m_dir.filePath("script.tmp"));
    }

    void cleanup() { FormLoader::unloadAll(); }

    void storesEveryKindOfControlAsItsKey()
    {
        frmStore& form = FormLoader::load<frmStore>();
        setAll(form);
        QVERIFY(saveControlValues(form, "frmStore", ValuesPlace::Settings).ok());
        const QString file = appState().strSettingsFile;
        const auto stored = [&](const char* key) { return readIniString("frmStore", key, file); };
        // Each blank is stored as U+0090: two in front, two in the middle and one at the end.
        QCOMPARE(stored("txtPrefix"), QString("\u0090\u0090two\u0090\u0090blanks\u0090"));
        // A chosen option button is stored as -1; the others get no key, so reading optMode(0)
        // gives an empty text.
        QCOMPARE(stored("optMode(2)"), QString("-1"));
        QCOMPARE(stored("optMode(0)"), QString());
        QCOMPARE(stored("chkKeep"), QString("2"));
        QCOMPARE(stored("VScroll1"), QString("42"));
        // Having no entry selected is a value of its own and is written as -1, not left out.
        QCOMPARE(stored("cmbKind"), QString("-1"));
        QCOMPARE(stored("lstOne"), QString("2"));
        QCOMPARE(stored("lstMany"), QString("0,2,5"));
        QCOMPARE(stored("txtPart(1)"), QString("second"));
        // Removed keys, including those of controls that keep nothing, are tidied away.
        const QByteArray bytes = m_dir.read("settings.zqp");
        // Reading a key cannot tell a missing one from an empty one, so the raw bytes are
        // searched. HScroll1 was set to 5 and still must not appear, as horizontal scroll bars are
        // not stored.
        for (const char* gone : {"optMode(0)", "txtPart(0)", "HScroll1", "lblInfo", "cmdOK", "<<DELETE>>"})
            QVERIFY2(!bytes.contains(gone), gone);
    }

    void restoresWhatWasStoredThroughTheControlsSetters()
    {
        setAll(FormLoader::load<frmStore>());
        QVERIFY(saveControlValues(*FormLoader::loaded<frmStore>(), "frmStore", ValuesPlace::Settings).ok());
        frmStore& form = freshForm();
        // The spies are attached before loading and count the signals that the setters send.
        QSignalSpy textChanged(form.txtPrefix, &QLineEdit::textChanged);
        QSignalSpy indexChanged(form.cmbKind, &QComboBox::currentIndexChanged);

        loadControlValues(form, "frmStore", ValuesPlace::Settings);
        QCOMPARE(form.txtPrefix->text(), QString("  two  blanks "));
        QVERIFY(form.optMode[2]->isChecked() && !form.optMode[0]->isChecked());
        QCOMPARE(form.chkKeep->checkState(), Qt::PartiallyChecked);
        QCOMPARE(form.VScroll1->value(), 42);
        // The bar had 5 when the values were saved; 0 is what a new one opens with.
        QCOMPARE(form.HScroll1->value(), 0);
        QCOMPARE(form.cmbKind->currentIndex(), -1);
        QCOMPARE(form.lstOne->currentRow(), 2);
        QCOMPARE(getSelectedIndices(form.lstMany), QString("0,2,5"));
        QCOMPARE(form.txtPart[0]->text(), QString("first")); // emptied: its key was removed
        QCOMPARE(form.txtPart[1]->text(), QString("second"));
        // Exactly one signal shows that signals are not blocked during loading and that no
        // intermediate value is set on the way.
        QCOMPARE(textChanged.count(), 1);
        QCOMPARE(indexChanged.count(), 1);
    }

    void leavesControlsAsTheyOpenedForValuesTheyCannotTake_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The combo has entries 0 to 2, so 3 is the first index beyond them.
        addRow("combo/index beyond the list", QByteArray("cmbKind=3"));
        addRow("combo/below -1", QByteArray("cmbKind=-2"));
        addRow("combo/not a number", QByteArray("cmbKind=b"));
        addRow("check box/beyond greyed", QByteArray("chkKeep=3"));
        addRow("scroll bar/beyond maximum", QByteArray("VScroll1=101"));
        // This is 2 to the power of 32. Cut to 32 bits it would become 0, a valid position, and
        // the bar would leave its 10.
        addRow("scroll bar/beyond 32 bits", QByteArray("VScroll1=4294967296"));
        addRow("list/index beyond the list", QByteArray("lstOne=3"));
        addRow("text/left by an interrupted save", QByteArray("txtPart(0)=<<DELETE>>"));
        // The key of an option button is not enough to choose it: with this marker as its value,
        // the first button stays checked.
        addRow("option/left by an interrupted save", QByteArray("optMode(1)=<<DELETE>>"));
        // Reading stops at x, so the valid 1 after it is not selected either.
        addRow("multi list/nothing valid", QByteArray("lstMany=x,1"));
    }

    void leavesControlsAsTheyOpenedForValuesTheyCannotTake()
    {
        QFETCH(QByteArray, line);
        m_dir.createFile("settings.zqp", "[frmStore]\r\n" + line + "\r\n");
        frmStore& form = freshForm();
        loadControlValues(form, "frmStore", ValuesPlace::Settings);
        // Every row checks all of these controls, so a bad value for one must not disturb another.
        QCOMPARE(form.cmbKind->currentIndex(), 0);
        QCOMPARE(form.chkKeep->checkState(), Qt::Unchecked);
        QCOMPARE(form.VScroll1->value(), 10);
        QCOMPARE(form.lstOne->currentRow(), -1);
        QCOMPARE(form.txtPart[0]->text(), QString("first"));
        QVERIFY(form.optMode[0]->isChecked());
        QCOMPARE(getSelectedIndices(form.lstMany), QString());
    }

    void storesCheckBoxesAsZeroOneOrTwo()
    {
        const std::pair<Qt::CheckState, QString> cases[]
            = {{Qt::Unchecked, "0"}, {Qt::Checked, "1"}, {Qt::PartiallyChecked, "2"}};
        for (const auto& [state, value] : cases) {
            frmStore& form = freshForm();
            form.chkKeep->setTristate(true);
            form.chkKeep->setCheckState(state);
            QVERIFY(saveControlValues(form, "frmStore", ValuesPlace::Settings).ok());
            QCOMPARE(readIniString("frmStore", "chkKeep", appState().strSettingsFile), value);
            frmStore& restored = freshForm();
            // Moves the box away from the expected state first. Without this, the stored 0 would
            // seem to be restored even if loading did nothing, since the box opens unchecked.
            restored.chkKeep->setCheckState(state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            loadControlValues(restored, "frmStore", ValuesPlace::Settings);
            QCOMPARE(restored.chkKeep->checkState(), state);
        }
    }

    void stopsSelectingAtTheFirstInvalidIndex()
    {
        frmStore& form = FormLoader::load<frmStore>();
        form.lstMany->item(4)->setSelected(true);
        // Entries 1 and 3 are selected, 9 is beyond the six entries and ends the work, so 0 is
        // never reached. Entry 4 stays selected because new indices are added to the selection.
        setSelectedIndices(form.lstMany, "1,3,9,0");
        QCOMPARE(getSelectedIndices(form.lstMany), QString("1,3,4"));
        setSelectedIndices(form.lstMany, "");
        QCOMPARE(getSelectedIndices(form.lstMany), QString("1,3,4"));
    }

    void recordsEachApplyAsANewScriptStep()
    {
        // Leaves an old recording with a step and a key in [Main], which starting a new recording
        // has to delete.
        QVERIFY(
            writeIniValue("Main", "Stale", "1", m_dir.createFile("script.tmp", "[1]\r\nType=9\r\n")).ok());
        QVERIFY(initScriptRecording().ok());
        QVERIFY(!QFile::exists(m_dir.filePath("script.tmp")));
        const QString rec = scriptState().strScriptRecFile;
        QCOMPARE(rec, m_dir.filePath("script.tmp"));
        QVERIFY(writeIniValue("Main", "Steps", "0", rec).ok());

        frmStore& form = FormLoader::load<frmStore>();
        form.txtPrefix->setText("step one");
        // When recording, the second argument is the type of the step, not a section. The section
        // is the step's number, counted up from Steps, so this call writes Type=3 into [1].
        QVERIFY(saveControlValues(form, "3", ValuesPlace::Script).ok());
        form.txtPrefix->setText("step two");
        form.cmbKind->setCurrentIndex(2);
        QVERIFY(saveControlValues(form, "7", ValuesPlace::Script).ok());

        QCOMPARE(readIniLong("Main", "Steps", rec), 2);
        QCOMPARE(readIniString("1", "Type", rec), QString("3"));
        QCOMPARE(readIniString("2", "Type", rec), QString("7"));
        QCOMPARE(readIniString("1", "txtPrefix", rec), QString("step\u0090one"));
        QCOMPARE(readIniString("1", "cmbKind", rec), QString("0"));
        QCOMPARE(readIniString("2", "cmbKind", rec), QString("2"));

        // Recording and replay use separate paths: saving writes to strScriptRecFile, while
        // loading reads strScriptFile.
        scriptState().strScriptFile = rec;
        frmStore& replay = freshForm();
        // For loading, the second argument is the number of the step, unlike the type given when
        // saving.
        loadControlValues(replay, "1", ValuesPlace::Script);
        QCOMPARE(replay.txtPrefix->text(), QString("step one"));
        loadControlValues(replay, "2", ValuesPlace::Script);
        QCOMPARE(replay.txtPrefix->text(), QString("step two"));
        QCOMPARE(replay.cmbKind->currentIndex(), 2);
    }

    void startsAtStepOneWhenTheRecordingLacksItsCount()
    {
        QVERIFY(initScriptRecording().ok());
        // No Steps key has been written, so the count is taken as 0 and the first step becomes 1.
        QVERIFY(saveControlValues(FormLoader::load<frmStore>(), "5", ValuesPlace::Script).ok());
        QCOMPARE(readIniLong("Main", "Steps", scriptState().strScriptRecFile), 1);
        QCOMPARE(readIniString("1", "Type", scriptState().strScriptRecFile), QString("5"));
    }

    void restoresNothingFromAnEmptySectionOrWithoutAScript()
    {
        // The section exists but holds nothing; the txtPrefix of the next section must not be
        // taken for it.
        m_dir.createFile("settings.zqp", "[frmStore]\r\n[Other]\r\ntxtPrefix=x\r\n");
        frmStore& form = FormLoader::load<frmStore>();
        loadControlValues(form, "frmStore", ValuesPlace::Settings);
        // No script file is set in this case, so loading has to return without touching the
        // controls.
        loadControlValues(form, "1", ValuesPlace::Script);
        QCOMPARE(form.txtPrefix->text(), QString());
        QCOMPARE(form.cmbKind->currentIndex(), 0);
    }

private:
    // One directory serves all the cases of this class; init() clears out the files that would
    // carry over.
    test::TestDir m_dir;
};

QTEST_MAIN(TestControlValues)
#include "test_control_values.moc"
