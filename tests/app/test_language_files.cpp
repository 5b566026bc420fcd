#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "app/AppState.h"
#include "app/frmInfo.h"
#include "app/frmOptions.h"
#include "app/frmStart.h"
#include "app/language.h"
#include "app/language_keys.h"
#include "app/settings_store.h"
#include "app/window_rules.h"
#include "dialogs/frmFileExtension.h"
#include "dialogs/frmNameStructure.h"
#include "dialogs/frmPrefixSuffix.h"
#include "dialogs/frmULCase.h"
#include "engine/FrmHistory.h"
#include "engine/frmEditMan.h"
#include "engine/frmNotRenamed.h"
#include "mainwindow/FrmOpen.h"
#include "mainwindow/frmMain.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "platform/ui/Form.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// A window of the program: how to load it, the section it is translated under, and the
// controls whose text the window's own code sets at run time (they need no language key).
struct WindowCase {
    const char* name;
    std::function<Form&()> load;
    QString section;
    QStringList setAtRunTime;
};

// Every window of the program. Each window task adds its window here with one line, e.g.
// {"frmStart", [] -> Form& { return FormLoader::load<frmStart>(); }, {}, {"lblVers"}}.
const std::vector<WindowCase>& programWindows()
{
    // The main window's caption is the product name and version, set by its load.
    static const std::vector<WindowCase> windows {
        {"frmStart", []() -> Form& { return FormLoader::load<frmStart>(); }, {},
            {"lblProductName", "lblVers", "lblCopy"}},
        {"frmInfo", []() -> Form& { return FormLoader::load<frmInfo>(); }, {},
            {"lblProductName", "lblVers", "lblBuild", "lblCopy", "Label1", "picIcon", "cmdOk"}},
        {"frmNotRenamed", []() -> Form& { return FormLoader::load<frmNotRenamed>(); }, {}, {"lblSelAction"}},
        {"FrmHistory", []() -> Form& { return FormLoader::load<FrmHistory>(); }, {}, {}},
        {"frmEditMan", []() -> Form& { return FormLoader::load<frmEditMan>(); }, {}, {}},
        {"frmMain", [] -> Form& { return FormLoader::load<frmMain>(); }, {},
            {"Caption", "lbl1", "lbl2", "lblSelectedScript", "mnuViewIconSize", "mnuViewPre",
                "mnuViewSortingSorted", "mnuEditMan", "mnuID3Data1"}},
        {"frmFileExtension", []() -> Form& { return FormLoader::load<frmFileExtension>(); }, {}, {}},
        {"frmULCase", []() -> Form& { return FormLoader::load<frmULCase>(); }, {}, {}},
        {"frmPrefixSuffix", []() -> Form& { return FormLoader::load<frmPrefixSuffix>(); }, {}, {}},
        {"frmNameStructure", []() -> Form& { return FormLoader::load<frmNameStructure>(); }, {}, {}},
        {"frmOptions", []() -> Form& { return FormLoader::load<frmOptions>(); }, {},
            {"picLng", "picColor", "picColorTest"}},
        {"FrmOpen", []() -> Form& { return FormLoader::load<FrmOpen>(); }, {}, {}},
    };
    return windows;
}

// Texts that code looks up by key, outside any window's controls.
const std::vector<std::pair<const char*, const char*>>& lookedUpKeys()
{
    static const std::vector<std::pair<const char*, const char*>> keys = [] {
        std::vector<std::pair<const char*, const char*>> list {{"Main", "lngname"}, {"Main", "lngicon"},
            {"Main", "hlpfile"}, {"Buttons", "cmdOKToolTip"}, {"Buttons", "cmdApplyToolTip"},
            {"Buttons", "cmdBackToolTip"}, {"Buttons", "cmdCancelToolTip"}, {"Buttons", "cmdHelpToolTip"},
            {"Buttons", "cmdNextToolTip"}, {"Buttons", "cmdSelFormat"}, {"Buttons", "cmdCopyID3Data"},
            {"Buttons", "PromptOK"}, {"Buttons", "PromptCancel"}, {"Buttons", "PromptYes"},
            {"Buttons", "PromptNo"}, {"Buttons", "cmdOK"}, {"Messages", "msgCapAttention"},
            {"Messages", "MsgNoDataFolder"}, {"Messages", "MsgText05"}, {"Messages", "MsgText06"},
            {"Messages", "MsgText11"}, {"FrmStart", "Caption"}, {"FrmStart", "lblExpress"},
            {"frmInfo", "Caption"}, {"frmInfo", "lblWebLink"}, {"Messages", "MsgText18"},
            {"Messages", "MsgText19"}, {"frmSelAction", "Caption"}, {"FrmHistory", "lstColHead01"},
            {"FrmMain", "lstColHead01"}, {"FrmMain", "lstColHead02"}, {"FrmMain", "lstColHead03"},
            {"frmMain", "BtnBarLeftEditMan"}, {"Messages", "MsgText03"}, {"Messages", "MsgCap03"},
            {"Messages", "MsgText04"}, {"Messages", "MsgCap04"}, {"Messages", "MsgText07"},
            {"Messages", "MsgText15"}, {"Messages", "MsgText21"}, {"Messages", "MsgText30"},
            {"Messages", "MsgCap11"}, {"frmMain", "RefreshPreview"}, {"frmMain", "mnuViewSortingAsc"},
            {"frmMain", "mnuViewSortingDesc"}, {"FrmOpen", "AllFiles"}, {"FrmOpen", "FilterAll"},
            {"Messages", "MsgText16"}, {"Messages", "MsgCap07"}, {"Messages", "MsgText33"},
            {"FrmULCASE", "Frameapply"}, {"Messages", "MsgNoHelp"}, {"Messages", "MsgValuesNotKept"},
            {"FrmScript", "FrmRunCaption"}};
        static const char* const structureMessages[] = {"msgCheckInput", "msgCorrectSyntax",
            "msgCapErrorStructure", "msgErrorStructure1", "msgErrorStructure2", "msgErrorStructure3",
            "msgErrorStructure4", "msgCapRemoveStructure", "msgRemoveStructure", "msgStructuresNotStored"};
        for (const char* key : structureMessages)
            list.emplace_back("Messages", key);
        static const char* const status[] = {"MsgStat01", "MsgStat02", "MsgStat03", "MsgStat04", "MsgStat05",
            "MsgStat06", "MsgStat07", "MsgStat08", "MsgStat09", "MsgStat10"};
        for (const char* key : status)
            list.emplace_back("Messages", key);
        return list;
    }();
    return keys;
}

QStringList shippedLanguages()
{
    return listLanguageFiles(QStringLiteral(KALVO_RESOURCES));
}

QString described(const ControlEntry& entry, const LanguageKey& key)
{
    return QStringLiteral("%1 -> [%2] %3").arg(entry.object->objectName(), key.section, key.key);
}

bool takesText(const ControlEntry& entry)
{
    switch (entry.kind) {
    case ControlKind::CommandButton:
    case ControlKind::OptionButton:
    case ControlKind::CheckBox:
    case ControlKind::Label:
    case ControlKind::MenuItem:
        return true;
    case ControlKind::Frame:
        return qobject_cast<const QGroupBox*>(entry.object) != nullptr;
    default:
        return false;
    }
}

void checkToolBar(const ControlEntry& entry, const QString& section, QStringList& missing)
{
    for (const QAction* action : static_cast<const QToolBar*>(entry.object)->actions()) {
        const auto style = static_cast<ToolButtonStyle>(action->property("buttonStyle").toInt());
        if (action->isSeparator() || style == ToolButtonStyle::Separator
            || style == ToolButtonStyle::Placeholder || style == ToolButtonStyle::ButtonGroup)
            continue;
        const QString key = action->property("key").toString();
        if (toolbarButtonToolTip(section, entry.name, key).isEmpty())
            missing.append(described(entry, {section, key}));
    }
}

void checkTabs(const ControlEntry& entry, const QString& section, QStringList& missing)
{
    const QTabBar* bar = qobject_cast<const QTabBar*>(entry.object);
    if (const auto* tabs = qobject_cast<const QTabWidget*>(entry.object))
        bar = tabs->tabBar();
    for (int tab = 0; bar && tab < bar->count(); ++tab) {
        if (getLngText(section, bar->tabData(tab).toString()).isEmpty())
            missing.append(described(entry, {section, bar->tabData(tab).toString()}));
    }
}

// The controls, toolbar buttons, tabs and caption of the window that would keep their
// built-in text in the active language.
QStringList missingTexts(Form& form, const QString& givenSection, const QStringList& setAtRunTime)
{
    const QString section = givenSection.isEmpty() ? form.formName() : givenSection;
    QStringList missing;
    for (const ControlEntry& entry : form.controls().entries()) {
        if (setAtRunTime.contains(entry.name, Qt::CaseInsensitive))
            continue;
        const LanguageKey key = languageKeyOf(
            controlTag(entry.object), entry.name, section, entry.kind == ControlKind::CommandButton);
        if (takesText(entry) && getLngText(key.section, key.key).isEmpty()
            && (entry.kind != ControlKind::MenuItem || getLngText("Menus", key.key).isEmpty()))
            missing.append(described(entry, key));
        if (entry.kind == ControlKind::ToolBar)
            checkToolBar(entry, section, missing);
        if (entry.kind == ControlKind::TabStrip)
            checkTabs(entry, section, missing);
    }
    if (!setAtRunTime.contains(QStringLiteral("Caption")) && !windowRule(section).caption
        && getLngText(section, "Caption").isEmpty())
        missing.append(QStringLiteral("caption -> [%1] Caption").arg(section));
    return missing;
}

// Lower-cased "section/key" of every key line of an INI file.
QStringList keyPairs(const QString& path)
{
    QStringList pairs;
    QString section;
    const auto lines = readTextLines(path);
    if (!lines)
        return {QStringLiteral("unreadable: ") + path};
    for (const QString& raw : lines.value()) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2).toLower();
        else if (line.contains(u'='))
            pairs.append(section + u'/' + line.left(line.indexOf(u'=')).trimmed().toLower());
    }
    pairs.sort();
    return pairs;
}

// A window with one text of each kind, to prove that the check finds what is missing.
class frmProbe final : public QDialog, public Form {
public:
    frmProbe()
        : Form(this, QStringLiteral("frmProbe"))
    {
        addControl(new QLabel(this), "lblFound");
        addControl(new QLabel(this), "lblLost");
        addControl(new QLabel(this), "lblVers");
        setControlTag(addControl(new QLabel(this), "lblBorrowed"), "Lost|Messages");
        addControl(new QAction(this), "mnuMenu");
        auto* bar = addControl(new QToolBar(this), "bar");
        bar->addAction("#")->setProperty("key", "Gone");
    }
};

} // namespace

class TestLanguageFiles final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
    }

    void cleanup() { FormLoader::unloadAll(); }

    void shipsAnEnglishAndAGermanFile()
    {
        const QStringList files = shippedLanguages();
        QCOMPARE(files.size(), 2);
        QStringList names;
        for (const QString& file : files)
            names.append(readIniString("Main", "lngname", file));
        QCOMPARE(names, (QStringList {"Deutsch", "English"}));
    }

    void shippedFilesHoldTheSameKeysOnceEach()
    {
        const QStringList files = shippedLanguages();
        QVERIFY(files.size() >= 2);
        const QStringList first = keyPairs(files.front());
        for (const QString& file : files) {
            QStringList pairs = keyPairs(file);
            QCOMPARE(pairs.removeDuplicates(), 0);
            QCOMPARE(pairs, first);
        }
    }

    void shippedFilesHoldEveryLookedUpText_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : shippedLanguages())
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }

    void shippedFilesHoldEveryLookedUpText()
    {
        QFETCH(QString, file);
        appState().strLngFile = file;
        QStringList missing;
        for (const auto& [section, key] : lookedUpKeys()) {
            if (getLngText(section, key).isEmpty())
                missing.append(QStringLiteral("[%1] %2").arg(section, key));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QVERIFY(getLngText("Messages", "MsgStat01", 1, 2, 3).contains(u'3'));
    }

    void findsEveryTextAWindowWouldMiss()
    {
        test::TestDir dir;
        appState().strLngFile = dir.createFile(
            "t.lng", "[frmProbe]\r\nCaption=Probe\r\nlblFound=Found\r\n[Menus]\r\nmnuMenu=&Menu\r\n");
        Form& probe = FormLoader::load<frmProbe>();
        QCOMPARE(missingTexts(probe, {}, {"lblVers"}),
            (QStringList {"lblLost -> [frmProbe] lblLost", "lblBorrowed -> [Messages] Lost",
                "bar -> [frmProbe] Gone"}));
        QCOMPARE(missingTexts(probe, "frmElse", {"lblVers", "lblFound", "lblLost", "lblBorrowed", "bar"}),
            (QStringList {"caption -> [frmElse] Caption"}));
    }

    void everyWindowFindsItsTextsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("window");
        for (const QString& file : shippedLanguages()) {
            for (std::size_t i = 0; i < programWindows().size(); ++i) {
                const QString row = QFileInfo(file).baseName() + u'/' + programWindows()[i].name;
                QTest::newRow(qPrintable(row)) << file << int(i);
            }
        }
    }

    void everyWindowFindsItsTextsInEveryLanguage()
    {
        if (programWindows().empty())
            QSKIP("no window of the program is built yet");
        QFETCH(QString, file);
        QFETCH(int, window);
        appState().strLngFile = file;
        const WindowCase& subject = programWindows()[std::size_t(window)];
        const QStringList missing = missingTexts(subject.load(), subject.section, subject.setAtRunTime);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join("\n")));
    }

    void dialogsTakeTheirCaptionsFromTheMainWindowsMenuInEveryLanguage_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : shippedLanguages())
            QTest::newRow(qPrintable(QFileInfo(file).baseName())) << file;
    }

    void dialogsTakeTheirCaptionsFromTheMainWindowsMenuInEveryLanguage()
    {
        QFETCH(QString, file);
        appState().strLngFile = file;
        frmMain& main = FormLoader::load<frmMain>();
        const std::vector<std::pair<const char*, std::function<Form&()>>> borrowers {
            {"mnuRename03", []() -> Form& { return FormLoader::load<frmFileExtension>(); }},
            {"mnuRename04", []() -> Form& { return FormLoader::load<frmULCase>(); }},
            {"mnuRename05", []() -> Form& { return FormLoader::load<frmPrefixSuffix>(); }},
            {"mnuRenameStructure", []() -> Form& { return FormLoader::load<frmNameStructure>(); }},
            {"mnuHistory", []() -> Form& { return FormLoader::load<FrmHistory>(); }},
            {"mnuInfo", []() -> Form& { return FormLoader::load<frmInfo>(); }},
        };
        for (const auto& [menu, load] : borrowers) {
            const auto* item = qobject_cast<QAction*>(main.controls().find(QString::fromLatin1(menu)));
            QVERIFY2(item, menu);
            QString caption = item->text().remove(u'&');
            while (caption.endsWith(u'.'))
                caption.chop(1);
            QVERIFY2(!caption.isEmpty() && caption != QLatin1String(menu), menu);
            const QString title = load().formWindow()->windowTitle();
            QVERIFY2(title.contains(caption),
                qPrintable(
                    QStringLiteral("%1: \"%2\" lacks \"%3\"").arg(QLatin1String(menu), title, caption)));
        }
    }
};

QTEST_MAIN(TestLanguageFiles)
#include "test_language_files.moc"
