/*
 * Holds the shipped language files to what the program asks of them: the same keys in each, a text
 * for every key the code looks up, and a text for the controls of the program's windows. The keys
 * come from the hand-kept lists here, from a scan of the source tree and from the loaded windows
 * themselves. Most checks gather the gaps in a list and fail once at the end, so one run names
 * them all. A small source text and the form frmProbe show that the scan and the window check do
 * find what is missing. The active language is shared state and is set before the texts are looked
 * up or a window is loaded.
 */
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
#include "app/language.h"
#include "app/language_keys.h"
#include "app/settings_store.h"
#include "app/ui/frmAutoUpdate.h"
#include "app/ui/frmInfo.h"
#include "app/ui/frmOptions.h"
#include "app/ui/frmStart.h"
#include "app/window_rules.h"
#include "code_text_keys.h"
#include "dialogs/ui/frmAssistant.h"
#include "dialogs/ui/frmDateTime.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "dialogs/ui/frmFileExtension.h"
#include "dialogs/ui/frmInsert.h"
#include "dialogs/ui/frmMove.h"
#include "dialogs/ui/frmNameStructure.h"
#include "dialogs/ui/frmNumber.h"
#include "dialogs/ui/frmPos.h"
#include "dialogs/ui/frmPrefixSuffix.h"
#include "dialogs/ui/frmRenumber.h"
#include "dialogs/ui/frmReplace.h"
#include "dialogs/ui/frmScript.h"
#include "dialogs/ui/frmTrim.h"
#include "dialogs/ui/frmULCase.h"
#include "engine/ui/FrmHistory.h"
#include "engine/ui/frmEditMan.h"
#include "engine/ui/frmNotRenamed.h"
#include "engine/ui/frmSelAction.h"
#include "mainwindow/ui/FrmOpen.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/frmPreview.h"
#include "media/ui/frmID3Data.h"
#include "media/ui/frmSelNamePart.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "platform/ui/Form.h"
#include "support/ProgramWindows.h"
#include "support/TestDir.h"
#include "tools/ui/frmCalendar.h"
#include "tools/ui/frmFileAttributes.h"
#include "tools/ui/frmFileList.h"
#include "tools/ui/frmFindDuplications.h"
#include "tools/ui/frmNewNamesFromFile.h"
#include "tools/ui/frmOffset.h"
#include "tools/ui/frmSynchronize.h"

using namespace kalvo;
using test::programWindows;
using test::WindowCase;

namespace {

// Texts that code looks up by key, outside any window's controls.
const std::vector<std::pair<const char*, const char*>>& lookedUpKeys()
{
    // Built at the first call and then shared. Sections appear in more than one spelling, such as
    // FrmMain and frmMain, which works because the lookup ignores case.
    static const std::vector<std::pair<const char*, const char*>> keys {{"Messages", "msgCheckInput"},
        {"Messages", "msgCorrectSyntax"}, {"Messages", "msgCapErrorStructure"},
        {"Messages", "msgErrorStructure1"}, {"Messages", "msgErrorStructure2"},
        {"Messages", "msgErrorStructure3"}, {"Messages", "msgErrorStructure4"},
        {"Messages", "msgCapRemoveStructure"}, {"Messages", "msgRemoveStructure"},
        {"Messages", "msgStructuresNotStored"}, {"Messages", "MsgStat01"}, {"Messages", "MsgStat02"},
        {"Messages", "MsgStat03"}, {"Messages", "MsgStat04"}, {"Messages", "MsgStat05"},
        {"Messages", "MsgStat06"}, {"Messages", "MsgStat07"}, {"Messages", "MsgStat08"},
        {"Messages", "MsgStat09"}, {"Messages", "MsgStat10"}, {"Main", "lngname"}, {"Main", "lngicon"},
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
        {"frmMain", "mnuViewSortingDesc"}, {"FrmOpen", "AllFiles"}, {"FrmULCASE", "Frameapply"},
        {"Messages", "MsgNoHelp"}, {"Messages", "MsgValuesNotKept"}, {"FrmScript", "FrmRunCaption"},
        {"Messages", "MsgText31"}, {"Messages", "MsgCap12"}, {"Messages", "MsgText32"},
        {"Messages", "msgDeleteScript"}, {"Messages", "MsgScriptNotStored"},
        {"Messages", "MsgScriptNotDeleted"}, {"Messages", "MsgScriptDamaged"},
        {"Messages", "MsgScriptStopped"}, {"Messages", "MsgScriptStepSkipped"},
        {"Messages", "MsgScriptNoRows"}, {"Messages", "MsgScriptNoAction"}, {"Messages", "MsgScriptNoBlock"},
        {"Main", "locale"}, {"Messages", "MsgNoHelpViewer"}, {"Messages", "MsgNameEmpty"},
        {"Messages", "MsgNameSlash"}, {"Messages", "MsgNameDots"}, {"Messages", "MsgNameTooLong"},
        {"Messages", "MsgTargetIsFolder"}, {"Messages", "MsgHistoryWaitCancelled"},
        {"frmNameStructure", "NewStructureName"}, {"Messages", "MsgText14"}, {"Messages", "MsgText29"},
        {"Messages", "MsgCap10"}, {"Messages", "MsgFormatsNotStored"}, {"frmNumber", "cmbBlank"},
        {"frmDateTime", "cmbType-1"}, {"frmDateTime", "cmbType-2"}, {"frmDateTime", "cmbType-3"},
        {"frmRenumber", "cmbPrefix"}, {"frmRenumber", "cmbSuffix"}, {"FrmOpen", "FilterAll"},
        {"Messages", "MsgText16"}, {"Messages", "MsgCap07"}, {"Messages", "MsgText33"},
        {"Messages", "MsgText22"}, {"Messages", "MsgText26"}, {"Messages", "MsgText27"},
        {"Messages", "MsgText34"}, {"Messages", "MsgCopyBadName"}, {"Messages", "MsgCopyOntoSource"},
        {"Messages", "MsgCopyOntoListed"}, {"Messages", "MsgNoCreationTime"}, {"frmDateTime", "cmbSource-1"},
        {"frmDateTime", "cmbSource-2"}, {"frmDateTime", "cmbSource-3"}, {"frmDateTime", "cmbSource-4"},
        {"frmFileAttributes", "cmbIndividualValue"}, {"Messages", "msgID3DataChanged"},
        {"Messages", "msgID3NotSaved"}, {"frmID3Data", "mnuKeep"}, {"frmID3Data", "mnuDelete"},
        {"frmID3Data", "InfoLen"}, {"frmID3Data", "InfoMPEGVersion"}, {"frmID3Data", "InfoFrequency"},
        {"frmID3Data", "InfoBitrate"}, {"frmID3Data", "InfoFrames"}, {"frmID3Data", "InfoCopyright"},
        {"frmID3Data", "InfoProtected"}, {"frmMain", "lstColHead07"}, {"Messages", "msgNoDuplictions"},
        {"Messages", "msgCapSearchFinished"}, {"frmFindDuplications", "lblIdentical"},
        {"Messages", "msgNameListUnreadable"}, {"Messages", "msgNameListReport"},
        {"frmNewNamesFromFile", "capCSV"}, {"Messages", "MsgNameNotText"}, {"Messages", "MsgNamesSkipped"},
        {"Messages", "MsgNotAList"}, {"Messages", "MsgHistoryNotAFile"}, {"frmSynchronize", "lstColHead02"},
        {"frmSynchronize", "lblPleaseWait1"}, {"frmSynchronize", "lblPleaseWait2"},
        {"frmSynchronize", "lblFinished"}, {"Messages", "msgNoUpdates"}, {"Messages", "msgNoConnection"},
        {"Messages", "msgDownloadUpdate"}, {"Messages", "msgUpdateNotVerified"},
        {"Messages", "msgInstallerNotStarted"}, {"Messages", "MsgText35"}, {"Messages", "MsgCap14"},
        {"Messages", "msgNoElementSelected"}, {"Messages", "msgNoFileSelected"},
        {"Messages", "msgExportNotWritten"}, {"frmMain", "lstColHead04"}, {"frmMain", "lstColHead05"},
        {"ComboBoxes", "cmbPath-1"}, {"ComboBoxes", "cmbMP3Tag-1"}, {"ComboBoxes", "cmbExif-1"},
        {"Messages", "MsgScriptUnreadable"}};
    return keys;
}

// Keys that the code completes at run time, by the literal they start from, with every key
// that the code can make; a list read up to its first gap is named by its first key.
struct BuiltKeys {
    // Compared with the scanned section without regard to case.
    QString section;
    // Must equal the literal that the scan reports, with its case and any placeholder: "MsgStat%1"
    // matches, "msgStat%1" does not.
    QString stem;
    QStringList keys;
};

const std::vector<BuiltKeys>& builtKeys()
{
    // The column number is put behind lstColHead0 as it is, without padding, so column 7 reads
    // lstColHead07 and column 10 reads lstColHead010.
    static const std::vector<BuiltKeys> built {
        {"Messages", "MsgStat%1",
            {"MsgStat01", "MsgStat02", "MsgStat03", "MsgStat04", "MsgStat05", "MsgStat06", "MsgStat07",
                "MsgStat08", "MsgStat09", "MsgStat10"}},
        {"frmULCASE", "optOpt", {"optOpt1", "optOpt2", "optOpt3", "optOpt4", "optOpt5"}},
        {"frmReplace", "cmbremove%1", {"cmbremove1", "cmbremove2", "cmbremove3"}},
        {"frmDateTime", "cmbSource-%1", {"cmbSource-1", "cmbSource-2", "cmbSource-3", "cmbSource-4"}},
        {"ComboBoxes", "cmbPath-%1", {"cmbPath-1"}},
        {"ComboBoxes", "cmbMP3Tag-%1", {"cmbMP3Tag-1"}},
        {"frmMain", "lstColHead0",
            {"lstColHead00", "lstColHead01", "lstColHead02", "lstColHead03", "lstColHead04", "lstColHead05",
                "lstColHead06", "lstColHead07", "lstColHead08", "lstColHead09", "lstColHead010",
                "lstColHead011", "lstColHead012", "lstColHead013", "lstColHead014", "lstColHead015",
                "lstColHead016", "lstColHead017", "lstColHead018", "lstColHead019", "lstColHead020"}},
        {"frmMain", "mnuViewIconSize", {"mnuViewIconSize32"}},
    };
    return built;
}

const test::CodeTextKeys& codeTextKeys()
{
    // The source tree is scanned once, at the first call, and the tests share the result. The tree
    // is expected in src, beside the resource folder.
    static const test::CodeTextKeys keys = test::scanSourceTree(QStringLiteral(KALVO_RESOURCES "/../src"));
    return keys;
}

QString described(const ControlEntry& entry, const LanguageKey& key)
{
    // Gives lines such as "lblLost -> [frmProbe] lblLost". The probe test compares them word for
    // word, so a change of form has to be made there too.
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
        // A frame counts only if it is a group box, the kind of frame that has a title to
        // translate.
        return qobject_cast<const QGroupBox*>(entry.object) != nullptr;
    // Toolbars and tab strips end up here as well: their texts belong to single buttons and tabs
    // and are checked one by one by the functions below.
    default:
        return false;
    }
}

void checkToolBar(const ControlEntry& entry, const QString& section, QStringList& missing)
{
    // The cast is unchecked, so the caller must have made sure that the entry is a toolbar.
    for (const QAction* action : static_cast<const QToolBar*>(entry.object)->actions()) {
        // An action without this property reads as 0. That does not exempt it: the button of
        // frmProbe sets no style and is still reported.
        const auto style = static_cast<ToolButtonStyle>(action->property("buttonStyle").toInt());
        // Separators, placeholders and button groups are passed over, so they need no tooltip
        // text.
        if (action->isSeparator() || style == ToolButtonStyle::Separator
            || style == ToolButtonStyle::Placeholder || style == ToolButtonStyle::ButtonGroup)
            continue;
        const QString key = action->property("key").toString();
        // A button is missing only when all the fallbacks of the tooltip lookup are empty, from
        // its own key to the [Buttons] section.
        if (toolbarButtonToolTip(section, entry.name, key).isEmpty())
            missing.append(described(entry, {section, key}));
    }
}

void checkTabs(const ControlEntry& entry, const QString& section, QStringList& missing)
{
    // A tab strip may be a bare tab bar or a tab widget that owns one. If it is neither, bar stays
    // null and the loop below does not run.
    const QTabBar* bar = qobject_cast<const QTabBar*>(entry.object);
    if (const auto* tabs = qobject_cast<const QTabWidget*>(entry.object))
        bar = tabs->tabBar();
    for (int tab = 0; bar && tab < bar->count(); ++tab) {
        // The data of a tab holds its language key, so a tab without data is looked up under an
        // empty key.
        if (getLngText(section, bar->tabData(tab).toString()).isEmpty())
            missing.append(described(entry, {section, bar->tabData(tab).toString()}));
    }
}

// The controls, toolbar buttons, tabs and caption of the window that would keep their
// built-in text in the active language.
QStringList missingTexts(Form& form, const QString& givenSection, const QStringList& setAtRunTime)
{
    // Without a given section the window reads the one named after its form.
    const QString section = givenSection.isEmpty() ? form.formName() : givenSection;
    QStringList missing;
    for (const ControlEntry& entry : form.controls().entries()) {
        // Names set at run time are skipped in any spelling. For a toolbar or tab strip this skips
        // all its buttons or tabs too.
        if (setAtRunTime.contains(entry.name, Qt::CaseInsensitive))
            continue;
        // The last argument sends an untagged command button to the shared [Buttons] section; a
        // tag can change section and key for any control.
        const LanguageKey key = languageKeyOf(
            controlTag(entry.object), entry.name, section, entry.kind == ControlKind::CommandButton);
        // A menu item has a second chance in [Menus] and is missing only if both sections lack it.
        if (takesText(entry) && getLngText(key.section, key.key).isEmpty()
            && (entry.kind != ControlKind::MenuItem || getLngText("Menus", key.key).isEmpty()))
            missing.append(described(entry, key));
        if (entry.kind == ControlKind::ToolBar)
            checkToolBar(entry, section, missing);
        if (entry.kind == ControlKind::TabStrip)
            checkTabs(entry, section, missing);
    }
    // The caption needs a text of its own unless the program sets it at run time or a window rule
    // supplies it. Unlike the control names, "Caption" must be spelled exactly so in the list.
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
    // An unreadable file gives one entry with its path. It cannot equal the list of another file,
    // so the comparison fails and shows which file it was.
    if (!lines)
        return {QStringLiteral("unreadable: ") + path};
    for (const QString& raw : lines.value()) {
        const QString line = raw.trimmed();
        // The brackets are cut off: "[Main]" has six characters, and mid(1, 4) leaves "Main". Keys
        // above the first header get an empty section.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2).toLower();
        else if (line.contains(u'='))
            pairs.append(section + u'/' + line.left(line.indexOf(u'=')).trimmed().toLower());
    }
    // Sorting makes the order of the lines in a file irrelevant. Duplicates are kept, because a
    // caller looks for them.
    pairs.sort();
    return pairs;
}

// A window with one text of each kind, to prove that the check finds what is missing.
class frmProbe final : public QDialog, public Form {
public:
    // Only lblFound and the menu item get a text in the probe test, the latter from [Menus].
    // lblVers plays a control set at run time, the tag of lblBorrowed points to [Messages] Lost,
    // and the toolbar button asks for a key that exists nowhere. The dialog is the parent of its
    // controls and deletes them.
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

    // Runs after every data row, so the next row loads its windows anew in its own language.
    void cleanup() { FormLoader::unloadAll(); }

    void shipsAnEnglishAndAGermanFile()
    {
        const QStringList files = test::shippedLanguages();
        QCOMPARE(files.size(), 2);
        QStringList names;
        for (const QString& file : files)
            names.append(readIniString("Main", "lngname", file));
        // The order is the one in which shippedLanguages returns the files, so this comparison
        // depends on it.
        QCOMPARE(names, (QStringList {"Deutsch", "English"}));
    }

    void shippedFilesHoldTheSameKeysOnceEach()
    {
        const QStringList files = test::shippedLanguages();
        QVERIFY(files.size() >= 2);
        const QStringList first = keyPairs(files.front());
        for (const QString& file : files) {
            QStringList pairs = keyPairs(file);
            // The call returns how many entries it removed, so 0 means that no section holds a key
            // twice, even if the section is split over several places in the file.
            QCOMPARE(pairs.removeDuplicates(), 0);
            // Comparing each file with the first is enough to show that all of them hold the same
            // keys.
            QCOMPARE(pairs, first);
        }
    }

    void shippedFilesHoldEveryLookedUpText_data()
    {
        QTest::addColumn<QString>("file");
        // One row for each file, so a failure names the language it belongs to.
        for (const QString& file : test::shippedLanguages())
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
        // The third value must show up in the result, so a translation that has lost its %3 fails
        // here.
        QVERIFY(getLngText("Messages", "MsgStat01", 1, 2, 3).contains(u'3'));
    }

    void findsTheTextLookupsOfASource()
    {
        const QString source = QStringLiteral(R"re(
const QString Section = QStringLiteral("frmProbe");
QString messages(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}
QString text(const char16_t* section, const char16_t* key)
{
    return getLngText(QString::fromUtf16(section), QString::fromUtf16(key));
}
void probe(QLabel* label, const QString& section)
{
    label->setText(messages("msgFound"));
    label->setText(getLngText(Section, u"lblFound", 2));
    label->setText(getLngText("Buttons", "cmdFound"));
    label->setText(getLngText(section, QStringLiteral("unknownSection")));
    label->setText(label->messages("notALookup"));
    label->setText(getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat%1").arg(1)));
    label->setText(shellText(QStringLiteral("ShellFound"), {}));
    label->setText(text(u"frmOther", u"lblBorrowed"));
    label->setText(platformMessage(QStringLiteral("Reason"), QStringLiteral("The %1 "
        "is \u201cgone\u201d"), {name}));
    label->setText(platformMessage(reasonKey, QStringLiteral("Unchecked")));
})re");
        // The wrappers messages and text are recognised from their bodies in the source. shellText
        // has no body there, so the call names it together with its section, Shell.
        const test::CodeTextKeys keys = test::scanTextLookups("probe.cpp", source, {{"shellText", "Shell"}});
        QStringList literal;
        for (const test::CodeTextKey& key : keys.literal)
            literal.append(key.section + u'/' + key.key + u'@' + key.where);
        // The results come in the order of the scan, not of the lines, and the index 2 used below
        // relies on it. Two calls are left out: the one whose section is a mere parameter, and
        // label->messages, which is a member of another object.
        QCOMPARE(literal,
            (QStringList {"frmProbe/lblFound@probe.cpp:14", "Buttons/cmdFound@probe.cpp:15",
                "FileMessages/Reason@probe.cpp:21", "frmOther/lblBorrowed@probe.cpp:20",
                "Messages/msgFound@probe.cpp:13", "Shell/ShellFound@probe.cpp:19"}));
        // The two adjacent literals are joined and their escapes decoded, so the fallback equals
        // the text that the program would show.
        QCOMPARE(keys.literal[2].fallback, QStringLiteral("The %1 is \u201cgone\u201d"));
        // Keys that are not one plain literal are listed apart: the template "MsgStat%1" and the
        // variable reasonKey.
        QCOMPARE(keys.built.size(), 2);
        QCOMPARE(keys.built[0].key, QString("MsgStat%1"));
        QCOMPARE(keys.built[1].key, QString("reasonKey"));
    }

    void everyTextTheCodeAsksForIsInEveryLanguageFile_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : test::shippedLanguages())
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    }

    void everyTextTheCodeAsksForIsInEveryLanguageFile()
    {
        QFETCH(QString, file);
        appState().strLngFile = file;
        const test::CodeTextKeys& found = codeTextKeys();
        // The scan reaches every subsystem, down to the status texts of the sync wizard.
        QVERIFY(found.literal.size() > 100);
        QVERIFY(std::any_of(found.literal.cbegin(), found.literal.cend(),
            [](const test::CodeTextKey& key) { return key.key == u"msgStat07"; }));
        QStringList missing;
        for (const test::CodeTextKey& key : found.literal) {
            if (getLngText(key.section, key.key).isEmpty())
                missing.append(QStringLiteral("[%1] %2 (%3)").arg(key.section, key.key, key.where));
        }
        // The scan cannot tell which keys come out of a stem. Each stem therefore needs an entry
        // in builtKeys(), and one without an entry is reported as a gap, even if the language
        // files are complete.
        for (const test::CodeTextKey& key : found.built) {
            const auto known
                = std::find_if(builtKeys().cbegin(), builtKeys().cend(), [&](const BuiltKeys& built) {
                      return built.section.compare(key.section, Qt::CaseInsensitive) == 0
                          && built.stem == key.key;
                  });
            if (known == builtKeys().cend())
                missing.append(QStringLiteral("keys built from [%1] %2 (%3): list them in builtKeys()")
                                   .arg(key.section, key.key, key.where));
        }
        // The listed keys are looked up whether or not the scan met their stem, so an entry that
        // is no longer used still demands its texts.
        for (const BuiltKeys& built : builtKeys()) {
            for (const QString& key : built.keys) {
                if (getLngText(built.section, key).isEmpty())
                    missing.append(QStringLiteral("[%1] %2").arg(built.section, key));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // A language file without one of the platform's sentences shows the English the code
    // carries, which must be the English file's text.
    void everyPlatformSentenceFallsBackOnTheEnglishFilesText()
    {
        appState().strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        int sentences = 0;
        QStringList differing;
        for (const test::CodeTextKey& key : codeTextKeys().literal) {
            // The scan files the sentences passed to platformMessage under this section, as the
            // probe source shows.
            if (key.section != u"FileMessages")
                continue;
            ++sentences;
            // A sentence without any fallback counts as differing too. The comparison is exact,
            // down to case and punctuation.
            if (key.fallback.isEmpty() || key.fallback != getLngText(key.section, key.key))
                differing.append(QStringLiteral("%1 (%2): \"%3\"").arg(key.key, key.where, key.fallback));
        }
        // A scan that lost these sentences would otherwise pass with an empty list.
        QVERIFY(sentences > 50);
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u'\n')));
    }

    void findsEveryTextAWindowWouldMiss()
    {
        test::TestDir dir;
        appState().strLngFile = dir.createFile(
            "t.lng", "[frmProbe]\r\nCaption=Probe\r\nlblFound=Found\r\n[Menus]\r\nmnuMenu=&Menu\r\n");
        Form& probe = FormLoader::load<frmProbe>();
        // The gaps come in the order in which the controls were added. The menu item is not among
        // them, since [Menus] has its text, and neither is lblVers, which is named as set at run
        // time.
        QCOMPARE(missingTexts(probe, {}, {"lblVers"}),
            (QStringList {"lblLost -> [frmProbe] lblLost", "lblBorrowed -> [Messages] Lost",
                "bar -> [frmProbe] Gone"}));
        // With another section given, the listed controls are skipped and the menu item still
        // finds its text in [Menus]. Only the caption is left, because [frmElse] does not exist.
        QCOMPARE(missingTexts(probe, "frmElse", {"lblVers", "lblFound", "lblLost", "lblBorrowed", "bar"}),
            (QStringList {"caption -> [frmElse] Caption"}));
    }

    void everyWindowFindsItsTextsInEveryLanguage_data() { test::addRowsForEveryWindowInEveryLanguage(); }

    void everyWindowFindsItsTextsInEveryLanguage()
    {
        // Comes before QFETCH, which needs a data row to read from.
        if (programWindows().empty())
            QSKIP("no window of the program is built yet");
        QFETCH(QString, file);
        QFETCH(int, window);
        // Set before the window is loaded, so that it takes its texts from this file.
        appState().strLngFile = file;
        // The row carries an index into programWindows(), so the list must keep its order between
        // making the rows and running them.
        const WindowCase& subject = programWindows()[std::size_t(window)];
        Form& form = subject.load();
        const QStringList missing = missingTexts(form, subject.section, subject.setAtRunTime);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join("\n")));
        // For a look at every window in every language: KALVO_GRAB_DIR names a folder.
        if (const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR"); !folder.isEmpty()) {
            // Shown first, so that the picture is taken of the window as it appears; the file is
            // named after the window and the language, as in "name-English.png".
            form.formWindow()->show();
            form.formWindow()->grab().save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, QLatin1String(subject.name), QFileInfo(file).baseName()));
        }
    }

    void dialogsTakeTheirCaptionsFromTheMainWindowsMenuInEveryLanguage_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& file : test::shippedLanguages())
            QTest::newRow(qPrintable(QFileInfo(file).baseName())) << file;
    }

    void dialogsTakeTheirCaptionsFromTheMainWindowsMenuInEveryLanguage()
    {
        QFETCH(QString, file);
        appState().strLngFile = file;
        // Loaded before the dialogs, because their captions come from the menus of this window.
        frmMain& main = FormLoader::load<frmMain>();
        // The loaders are functions so that a dialog is created only when its turn comes, after
        // the main window. They also bring the different form types down to one Form&.
        const std::vector<std::pair<const char*, std::function<Form&()>>> borrowers {
            {"mnuRename03", []() -> Form& { return FormLoader::load<frmFileExtension>(); }},
            {"mnuRename04", []() -> Form& { return FormLoader::load<frmULCase>(); }},
            {"mnuRename05", []() -> Form& { return FormLoader::load<frmPrefixSuffix>(); }},
            {"mnuRename01", []() -> Form& { return FormLoader::load<frmNumber>(); }},
            {"mnuRename06", []() -> Form& { return FormLoader::load<frmReplace>(); }},
            {"mnuRename07", []() -> Form& { return FormLoader::load<frmInsert>(); }},
            {"mnuRename10", []() -> Form& { return FormLoader::load<frmTrim>(); }},
            {"mnuRename02", []() -> Form& { return FormLoader::load<frmRenumber>(); }},
            {"mnuRename08", []() -> Form& { return FormLoader::load<frmMove>(); }},
            {"mnuRename09", []() -> Form& { return FormLoader::load<frmDateTime>(); }},
            {"mnuRenameStructure", []() -> Form& { return FormLoader::load<frmNameStructure>(); }},
            {"mnuHistory", []() -> Form& { return FormLoader::load<FrmHistory>(); }},
            {"mnuInfo", []() -> Form& { return FormLoader::load<frmInfo>(); }},
        };
        for (const auto& [menu, load] : borrowers) {
            // The result is null if the name is unknown or the control is not an action; the check
            // then names the menu instead of crashing on the next use.
            const auto* item = qobject_cast<QAction*>(main.controls().find(QString::fromLatin1(menu)));
            QVERIFY2(item, menu);
            // Marker and closing dots are removed to get the bare wording: "&Numbering..." becomes
            // "Numbering".
            QString caption = item->text().remove(u'&');
            while (caption.endsWith(u'.'))
                caption.chop(1);
            // An empty caption has to be ruled out first, since every title contains the empty
            // string and the last check would pass. A caption equal to the menu's object name is
            // refused as well.
            QVERIFY2(!caption.isEmpty() && caption != QLatin1String(menu), menu);
            const QString title = load().formWindow()->windowTitle();
            // The title only has to contain the caption, because a window rule may add to it, such
            // as the scope in brackets or the program name in front.
            QVERIFY2(title.contains(caption),
                qPrintable(
                    QStringLiteral("%1: \"%2\" lacks \"%3\"").arg(QLatin1String(menu), title, caption)));
        }
    }
};

// These tests create real windows, so they need the full application object, unlike the tests of
// the plain lookup.
QTEST_MAIN(TestLanguageFiles)
#include "test_language_files.moc"
