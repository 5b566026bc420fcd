/*
 * Checks how setLanguage() puts the texts of a language file onto the controls of a window. For
 * every test init() writes the texts to a file and makes it the active one; the test then loads a
 * form through FormLoader, calls setLanguage() with or without a section name and compares the
 * controls. The forms start with placeholders such as "#" or "old 1", so a control left alone can
 * be told from a translated one. The language file path and the main window texts are shared
 * state, which init() and cleanup() reset around each test.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppState.h"
#include "app/main_window_texts.h"
#include "app/ui/translate_window.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Some entries are here to be ignored: txtName belongs to an input field, Grp to a button group,
// and cmbGap-3 follows an empty cmbGap-2, which ends that list after one item.
const QByteArray Texts = R"([frmNumber]
Caption=Numbering window
lblName=Name:
OptOpt1=First &choice
chkAll=&All files
grpBox=Options
txtName=never shown
cmbStyle-1=one
cmbStyle-2=two
cmbStyle-3=three
cmbGap-1=only
cmbGap-2=
cmbGap-3=lost
colName=File name
Undo=&Undo it
barOpen1=&Standard dialog
mnuOpen2=&Power dialog
mnuEdit=&Edit
tabFirst=First tab
[FrmOpen]
lblShared=Shared text
[Messages]
msgCapAttention=Attention
[Buttons]
cmdOK=&OK
cmdPic=&Picture tip
cmdPicText=&Shown
Open=Open &files
Grp=never
[Menus]
mnuFile=&File
[frmOther]
colSize=Size
[frmCustom]
Caption=Custom caption
[frmSelAction]
Caption=Copy mode
)";

// A window with a control of every kind that translation treats apart.
class frmNumber final : public QDialog, public Form {
public:
    frmNumber()
        : Form(this, QStringLiteral("frmNumber"))
    {
        auto* layout = new QVBoxLayout(this);
        // Registers the control under its name and index before tagging it; without a tag, the
        // name alone decides which text it gets.
        const auto put = [&](QWidget* widget, const char* name, const char* tag = nullptr, int index = -1) {
            addControl(widget, QString::fromLatin1(name), index);
            if (tag)
                setControlTag(widget, QString::fromLatin1(tag));
            layout->addWidget(widget);
        };
        put(new QLabel("lblName", this), "lblName");
        // A tag of the form key|section replaces both parts of the lookup: this label takes
        // msgCapAttention from [Messages].
        put(new QLabel("#", this), "lblBorrow", "msgCapAttention|Messages");
        // A tag that is only a section name keeps the control's own name as key, so this reads
        // lblShared from [FrmOpen].
        put(new QLabel("#", this), "lblShared", "FrmOpen");
        put(new QLabel("kept", this), "lblMissing");
        // Here the tag is a key of the form's own section, so the text comes from OptOpt1 and not
        // from the control's name.
        put(new QRadioButton("#", this), "optOpt", "OptOpt1", 1);
        put(new QCheckBox("#", this), "chkAll");
        put(new QGroupBox("#", this), "grpBox");
        put(new QLineEdit("typed", this), "txtName");
        put(new QPushButton("#", this), "cmdOK");
        auto* picture = new QPushButton(this);
        // Both picture buttons are marked graphical and differ in their initial text: the one
        // without text must get its translation as tool tip, the one with text as caption.
        setGraphicalButton(picture, true);
        put(picture, "cmdPic");
        auto* pictureText = new QPushButton("#", this);
        setGraphicalButton(pictureText, true);
        put(pictureText, "cmdPicText");
        addCombos(layout);
        addView(layout);
        addToolBar(layout);
        addMenus();
        auto* tabs = new QTabWidget(this);
        tabs->addTab(new QWidget(tabs), "#");
        // The key of a tab travels in its tab data, since a tab is no control with a name of its
        // own.
        tabs->tabBar()->setTabData(0, "tabFirst");
        tabs->addTab(new QWidget(tabs), "untranslated");
        tabs->tabBar()->setTabData(1, "tabSecond");
        put(tabs, "tabMain");
    }

    void addCombos(QVBoxLayout* layout)
    {
        for (const char* name : {"cmbStyle", "cmbGap", "cmbNone"}) {
            auto* combo = new QComboBox(this);
            combo->addItems({"old 1", "old 2"});
            // Selecting the second item makes a refill visible: a refilled list goes back to index
            // 0, while cmbNone, which has no texts, must stay at 1.
            combo->setCurrentIndex(1);
            layout->addWidget(addControl(combo, QString::fromLatin1(name)));
        }
    }

    void addView(QVBoxLayout* layout)
    {
        auto* view = new QTreeWidget(this);
        view->setHeaderLabels({"#1", "#2", "#3"});
        // One tag for each column, in column order: a key of the form's section, an empty tag that
        // leaves the header as it is, and a key borrowed from [frmOther].
        view->setProperty("columnTags", QStringList {"colName", "", "colSize|frmOther"});
        layout->addWidget(addControl(view, "lstView"));
    }

    void addToolBar(QVBoxLayout* layout)
    {
        auto* bar = new QToolBar(this);
        const auto button = [&](const char* key, ToolButtonStyle style) {
            QAction* action = bar->addAction("#");
            action->setProperty("key", QString::fromLatin1(key));
            action->setProperty("buttonStyle", static_cast<int>(style));
            action->setToolTip("old tip");
            return action;
        };
        button("Undo", ToolButtonStyle::Default);
        button("Grp", ToolButtonStyle::ButtonGroup);
        QAction* open = button("Open", ToolButtonStyle::DropDown);
        auto* menu = new QMenu(this);
        // The three items cover the ways to find a menu text: Open1 is stored as barOpen1, with
        // the toolbar's name in front, Open2 as mnuOpen2, and Open3 has no entry and keeps its
        // text.
        for (const char* key : {"Open1", "Open2", "Open3"})
            menu->addAction("old item")->setProperty("key", QString::fromLatin1(key));
        open->setMenu(menu);
        layout->addWidget(addControl(bar, "bar"));
    }

    void addMenus()
    {
        // mnuFile has its text in the common [Menus] section, mnuEdit in the form's own section,
        // so both places must be searched.
        addControl(new QAction("#", this), "mnuFile");
        addControl(new QAction("#", this), "mnuEdit");
    }

    template<typename T> T* get(const char* name, int index = -1) const
    {
        return controls().get<T>(QString::fromLatin1(name), index);
    }
};

// Supplies the two texts that the title rule of frmNumber takes from the main window; any menu
// name but mnuRename01 gets an empty caption.
class FakeMainWindow final : public MainWindowTexts {
public:
    QString menuCaption(const QString& menuName) const override
    {
        return menuName == u"mnuRename01" ? QStringLiteral("&Numbering") : QString();
    }
    QString applyScopeText() const override { return QStringLiteral("all files"); }
};

// A window with the controls that the rules of two further windows set.
class frmRules final : public QDialog, public Form {
public:
    frmRules()
        : Form(this, QStringLiteral("frmRules"))
    {
        addControl(new QLabel("#", this), "lblSelAction");
        // Two buttons share one name and are told apart by index, as in a control array.
        addControl(new QPushButton(this), "cmdCopyData", 1);
        addControl(new QPushButton(this), "cmdCopyData", 2);
        setWindowTitle("designed");
    }
};

} // namespace

class TestTranslateWindow final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        // The file is written under the same name for each test, so values cached from an earlier
        // one must go first.
        clearIniCache();
        appState().strLngFile = m_dir.createFile("t.lng", Texts);
    }

    void cleanup()
    {
        // A test registers a FakeMainWindow that is its own local variable and no longer exists
        // here, so the pointer must be cleared.
        setMainWindowTexts(nullptr);
        // Makes the next load() build a new form with its placeholders instead of one already
        // translated.
        FormLoader::unloadAll();
    }

    void captionsControlsByNameAndTag()
    {
        auto& form = FormLoader::load<frmNumber>();
        setLanguage(form);
        QCOMPARE(form.get<QLabel>("lblName")->text(), QString("Name:"));
        QCOMPARE(form.get<QLabel>("lblBorrow")->text(), QString("Attention"));
        QCOMPARE(form.get<QLabel>("lblShared")->text(), QString("Shared text"));
        QCOMPARE(form.get<QLabel>("lblMissing")->text(), QString("kept"));
        QCOMPARE(form.get<QRadioButton>("optOpt", 1)->text(), QString("First &choice"));
        QCOMPARE(form.get<QCheckBox>("chkAll")->text(), QString("&All files"));
        QCOMPARE(form.get<QGroupBox>("grpBox")->title(), QString("Options"));
        // The file has a text for txtName, yet what the user typed must survive translation.
        QCOMPARE(form.get<QLineEdit>("txtName")->text(), QString("typed"));
        QCOMPARE(form.get<QPushButton>("cmdOK")->text(), QString("&OK"));
        QCOMPARE(form.get<QPushButton>("cmdPic")->text(), QString());
        QCOMPARE(form.get<QPushButton>("cmdPic")->toolTip(), QString("Picture tip"));
        QCOMPARE(form.get<QPushButton>("cmdPicText")->text(), QString("&Shown"));
        QCOMPARE(form.get<QAction>("mnuFile")->text(), QString("&File"));
        QCOMPARE(form.get<QAction>("mnuEdit")->text(), QString("&Edit"));
    }

    void fillsListsColumnsTabsAndToolbars()
    {
        auto& form = FormLoader::load<frmNumber>();
        setLanguage(form);
        auto* style = form.get<QComboBox>("cmbStyle");
        QCOMPARE(style->count(), 3);
        QCOMPARE(style->itemText(2), QString("three"));
        QCOMPARE(style->currentIndex(), 0);
        QCOMPARE(form.get<QComboBox>("cmbGap")->count(), 1);
        QCOMPARE(form.get<QComboBox>("cmbNone")->count(), 2);
        QCOMPARE(form.get<QComboBox>("cmbNone")->currentIndex(), 1);

        auto* header = form.get<QTreeWidget>("lstView")->headerItem();
        QCOMPARE(header->text(0), QString("File name"));
        QCOMPARE(header->text(1), QString("#2"));
        QCOMPARE(header->text(2), QString("Size"));

        auto* tabs = form.get<QTabWidget>("tabMain");
        QCOMPARE(tabs->tabText(0), QString("First tab"));
        QCOMPARE(tabs->tabText(1), QString("untranslated"));

        const QList<QAction*> buttons = form.get<QToolBar>("bar")->actions();
        QCOMPARE(buttons[0]->toolTip(), QString("Undo it"));
        // The [Buttons] section does hold a text for Grp, so the old tip shows that the group
        // style is skipped.
        QCOMPARE(buttons[1]->toolTip(), QString("old tip"));
        // Tool tips lose the mnemonic mark: "Open &files" becomes "Open files", while menu items
        // below keep theirs.
        QCOMPARE(buttons[2]->toolTip(), QString("Open files"));
        const QList<QAction*> items = buttons[2]->menu()->actions();
        QCOMPARE(items[0]->text(), QString("&Standard dialog"));
        QCOMPARE(items[1]->text(), QString("&Power dialog"));
        QCOMPARE(items[2]->text(), QString("old item"));
    }

    void captionsTheWindowByItsSectionAndRule()
    {
        auto& form = FormLoader::load<frmNumber>();
        setLanguage(form);
        QCOMPARE(form.windowTitle(), QString(" ()")); // the rule sets its caption even without a main window
        FakeMainWindow main;
        setMainWindowTexts(&main);
        setLanguage(form);
        QCOMPARE(form.windowTitle(), QString("Numbering (all files)"));
        // With another section named, its Caption wins over the title rule, although the main
        // window texts are still registered.
        setLanguage(form, "frmCustom");
        QCOMPARE(form.windowTitle(), QString("Custom caption"));
        QCOMPARE(form.get<QLabel>("lblName")->text(), QString("Name:")); // nothing in frmCustom: kept
    }

    void setsTheControlsThatWindowRulesName()
    {
        auto& form = FormLoader::load<frmRules>();
        // The texts have no section of this name, so the title stays, while the label still gets
        // the caption of [frmSelAction] with a colon added.
        setLanguage(form, "frmNotRenamed");
        QCOMPARE(form.windowTitle(), QString("designed"));
        QCOMPARE(form.controls().get<QLabel>(u"lblSelAction")->text(), QString("Copy mode:"));
        setLanguage(form, "frmID3Data");
        QCOMPARE(form.controls().get<QPushButton>(u"cmdCopyData", 2)->toolTip(), QString());
    }

    void keepsBuiltInTextsWithoutAnActiveFile()
    {
        // Undoes the path set by init() before the form is loaded, so no text can come from the
        // file.
        appState().strLngFile.clear();
        auto& form = FormLoader::load<frmNumber>();
        setLanguage(form, "frmCustom");
        QCOMPARE(form.get<QLabel>("lblName")->text(), QString("lblName"));
        QCOMPARE(form.get<QComboBox>("cmbStyle")->count(), 2);
    }

private:
    test::TestDir m_dir;
};

QTEST_MAIN(TestTranslateWindow)
#include "test_translate_window.moc"
