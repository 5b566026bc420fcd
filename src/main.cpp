#include <cstdio>

#include <QApplication>
#include <QIcon>

#include "app/AppState.h"
#include "app/frmStart.h"
#include "app/identity_widgets.h"
#include "app/language.h"
#include "app/startup.h"
#include "dialogs/ScriptState.h"
#include "platform/ui/WidgetPrompt.h"

using namespace kalvo;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    static WidgetPrompt prompt(promptButtonCaption);
    setPromptService(&prompt);

    StartupServices services;
    services.selectLanguageFile = [] { selectLanguageFile(); };
    services.reportNoDataFolder = [](const QString& folder) {
        prompts().ask(
            {getLngText("Messages", "MsgNoDataFolder", folder), getLngText("Messages", "msgCapAttention"),
                PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
    };
    // The file list arrives with the main window; until then files are only named here.
    services.addFileToList = [](const QString& path) {
        std::fprintf(stderr, "Kalvo: the file list is not part of this build yet: %s\n", qPrintable(path));
    };
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    processCommandArguments(commandArguments(arguments), services);

    initProgram(services);
    // A recording left by an earlier run that ended without saving it is thrown away.
    (void)initScriptRecording();
    QApplication::setWindowIcon(QIcon(programIconPath()));
    showSplashWindow(nullptr);
    return 0;
}
