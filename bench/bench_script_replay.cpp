// Measures a recorded script of ten steps (replace, prefix, case, extension, move, date,
// numbering, a second replace, suffix, shortening) played over 100,000 files unattended, as
// the command line plays it, beside the same ten actions applied directly through the apply
// procedures, each with its preview refresh, on the same main window; checks that both give
// the same names and prints both times and their ratio. The direct actions yield to the
// window system where their dialogs do (replace, numbering, shortening); the time without
// those yields is printed too. No outside tool plays a script, so the direct actions are the
// floor; the three run in turn, best of at least five runs of each. KALVO_BENCH_FILES changes
// the 100,000.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "bench_support.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_structures.h"
#include "dialogs/ui/script_player.h"
#include "engine/apply_actions.h"
#include "engine/apply_numbering.h"
#include "engine/apply_text_actions.h"
#include "filelist/preview_refresh.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ui/BusyScope.h"

using namespace kalvo;
using namespace kalvo::bench;

namespace {

// A variable that is unset, not a number, zero or negative leaves the 100,000.
const int FileCount = qEnvironmentVariableIntValue("KALVO_BENCH_FILES") > 0
    ? qEnvironmentVariableIntValue("KALVO_BENCH_FILES")
    : 100000;

// The ten steps as the dialogs record them.
const char* const Script
    = "[Main]\r\nName=Ten steps\r\nSteps=10\r\n"
      "[1]\r\nType=6\r\nopttxt2Repl=-1\r\ntxtToRep=photo\r\noptReplace=-1\r\ntxtRepBy=pic\r\n"
      "[2]\r\nType=5\r\ntxtPr=x_\r\n"
      "[3]\r\nType=4\r\nopt1(3)=-1\r\nopt2(1)=-1\r\n"
      "[4]\r\nType=3\r\noptFE(1)=-1\r\ntxtFE=jpeg\r\nchkAddOldFE=0\r\n"
      "[5]\r\nType=8\r\ntxtFrom=1\r\ntxtTo=2\r\ntxtPos=2\r\nchkAdd2All=1\r\nVScroll1=1\r\n"
      "[6]\r\nType=9\r\ncmbSource=1\r\ntxtFormat=yyyy-mm-dd\r\noptSuffix=-1\r\nchkIChr=0\r\n"
      "chkReplace=0\r\n"
      "[7]\r\nType=1\r\ntxtInit=1\r\ntxtInc=1\r\ncmbNumberWith=0\r\ncmbAnz=6\r\noptSuffix=-1\r\n"
      "chkIntChr=0\r\nchkReplace=0\r\nchkRandom=0\r\n"
      "[8]\r\nType=6\r\nopttxt2Repl=-1\r\ntxtToRep=_\r\noptReplace=-1\r\ntxtRepBy=-\r\n"
      "[9]\r\nType=5\r\ntxtSu=_end\r\n"
      "[10]\r\nType=10\r\nopt1(5)=-1\r\ntxtMaxPath=90\r\n";

// Whether the replace, numbering and shortening actions get a yieldToEvents that hands control to
// the window system. The other actions run with the window's own environment in both cases.
enum class Yield { AsTheDialogs, Never };

// Repeats the sections of Script by hand, in the same order, so a change to one must be made in
// the other. The order matters because each action works on the names the last one left:
// "holiday_photo_" becomes "holiday_pic_", then "x_holiday_pic_", and the second replace turns the
// underscore of that prefix into a hyphen too. The suffix "_end" keeps its underscore because it
// is added later.
void applyDirectly(frmMain& window, Yield yield)
{
    FileListStore& store = window.store();
    const ApplyScope scope = applyScopeOf(window);
    const ApplyEnvironment environment = applyEnvironmentOf(window);
    // A copy, so that setting the yield here does not reach the actions that are given the plain
    // environment.
    ApplyEnvironment yielding = environment;
    if (yield == Yield::AsTheDialogs)
        yielding.yieldToEvents = [] { yieldToWindowSystem(); };
    // Serves steps 1 and 8, which differ only in their texts.
    auto replace = [&](const QString& find, const QString& by) {
        ReplaceRequest request;
        request.find = find;
        request.replacement = by;
        request.mode = ReplaceMode::Text;
        applyReplace(store, scope, request, yielding);
    };
    replace(QStringLiteral("photo"), QStringLiteral("pic"));
    applyPrefixSuffix(store, scope, QStringLiteral("x_"), QString(), environment);
    applyNameStructure(store, scope, caseStructure(caseCode(3), CaseTarget::NamePart), environment);
    applyNameStructure(store, scope,
        extensionStructure(ExtensionChoice::NewExtension, false, QStringLiteral("jpeg")), environment);
    applyMove(store, scope, 1, 2, 3, EveryRowInScope, environment);
    DateTimeInsert date;
    date.source = DateSource::LastWrite;
    date.format = QStringLiteral("yyyy-mm-dd");
    date.position = DatePosition::AfterName;
    applyDateTime(store, scope, date, environment);
    // Fields not set here keep the defaults of NumberingRequest, so the names agree with the
    // script only as long as those defaults match its step 7.
    NumberingRequest numbering;
    numbering.width = 6;
    numbering.fromEnd = true;
    applyNumbering(store, scope, numbering, yielding);
    replace(QStringLiteral("_"), QStringLiteral("-"));
    applyPrefixSuffix(store, scope, QString(), QStringLiteral("_end"), environment);
    applyMaxPathLength(store, scope, 90, yielding);
}

// runScript takes no arguments and finds its script through the shared ScriptState, so the path
// and the mode must be set before the call. The 10 is the number of steps in Script. A play that
// falls short or leaves notes is reported on stderr, and the run goes on.
void playUnattended(const QString& script)
{
    ScriptState& state = scriptState();
    state.strScriptFile = script;
    state.intScriptMode = 1;
    state.unattended = true;
    const ScriptRun run = runScript();
    if (!run.notes.isEmpty() || run.opened != 10)
        std::fprintf(
            stderr, "the play opened %d steps and noted: %s\n", run.opened, qPrintable(run.notes.join('\n')));
}

// In row order, so two lists are equal only if every row got the same name in the same place.
QStringList newNames(frmMain& window)
{
    QStringList names;
    for (int i = 0; i < window.store().rowCount(); ++i)
        names.append(window.store().row(i).newName());
    return names;
}

} // namespace

// Sets up the files, the shared state and the script, then runs all three variants on one window.
// The exit code is 0 only if every check passed, which includes both direct variants giving the
// played names.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform when it is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/files");
    if (!dir.isValid() || !QDir().mkpath(folder) || !createImageFiles(folder, FileCount)) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    // Gives the steps something to work on: IMG_ at the start of a name becomes holiday_photo_,
    // which holds the "photo" of step 1 and more underscores for step 8. The listing is complete
    // before the first rename, so renamed files do not turn up in it again.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::rename(folder + u'/' + name, folder + u'/' + QString(name).replace("IMG_", "holiday_photo_"));
    AppState& state = appState();
    state.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
    state.strDataPath = dir.path() + u'/';
    state.strSettingsFile = state.strDataPath + "settings.zqp";
    state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
    // Set before the window is loaded, as are the paths above, which this program fills in itself.
    mainWindowServices().initProgram = [] {};
    const QString script = state.strDataPath + QStringLiteral("ten steps.zqs");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(Script) < 0) {
        std::fprintf(stderr, "cannot write the script\n");
        return 1;
    }
    // Writes out what is still buffered, so the player reads the whole script.
    file.close();

    // This reference serves all runs and is valid until unloadAll at the end, so nothing in
    // between may unload the form.
    frmMain& window = FormLoader::load<frmMain>();
    window.addFileToList(folder);
    window.refreshPreview();
    QStringList playedNames;
    QStringList directNames;
    QStringList unyieldingNames;
    // Runs before each variant and takes back the new names of the last one. Without it the
    // actions would build on earlier results, and a second run would put "x_" before a name that
    // already has it.
    auto fresh = [&] {
        rejectNewNames(window.store());
        window.refreshPreview();
    };
    // The played variant stands first because its check stores the names that the other two checks
    // compare with.
    const auto outcomes = compareAndPrint(QStringLiteral("ten-step script over %1 files").arg(FileCount),
        {{"played unattended", [&] { playUnattended(script); }, fresh,
             [&] {
                 playedNames = newNames(window);
                 return !playedNames.isEmpty();
             }},
            {"applied directly", [&] { applyDirectly(window, Yield::AsTheDialogs); }, fresh,
                [&] {
                    directNames = newNames(window);
                    return directNames == playedNames;
                }},
            {"applied directly, no yields", [&] { applyDirectly(window, Yield::Never); }, fresh,
                [&] {
                    unyieldingNames = newNames(window);
                    return unyieldingNames == playedNames;
                }}});
    std::printf(
        "same names: %s (first: %s)\n", allOk(outcomes) ? "yes" : "NO", qPrintable(playedNames.value(0)));
    // Shows only the first row that differs between the script and the yielding direct actions.
    // value(i) gives an empty name where the direct list is shorter, so the loop cannot read past
    // its end.
    for (int i = 0; i < playedNames.size(); ++i) {
        if (playedNames[i] != directNames.value(i)) {
            std::printf("  row %d: played %s, direct %s\n", i, qPrintable(playedNames[i]),
                qPrintable(directNames.value(i)));
            break;
        }
    }
    FormLoader::unloadAll();
    return allOk(outcomes) ? 0 : 1;
}
