#include "mainwindow/main_window_services.h"

#include "app/ScriptState.h"
#include "app/frmOptions.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "mainwindow/frmMain.h"
#include "platform/Prompt.h"
#include "platform/ui/Form.h"

namespace kalvo {

MainWindowServices& mainWindowServices()
{
    static MainWindowServices services;
    return services;
}

StartupServices programStartupServices()
{
    StartupServices services;
    // Adding a file or opening a list loads the main window first, so that the start-up
    // runs before the first row arrives.
    services.addFileToList = [](const QString& path) { FormLoader::load<frmMain>().addFileToList(path); };
    services.openListFile = [](const QString& path) { FormLoader::load<frmMain>().openListFile(path); };
    // Nobody answers a script of the command line: steps that cannot apply are skipped.
    services.runScript = [](const QString& path, bool exists) {
        if (exists)
            FormLoader::load<frmMain>().playScriptFile(path, ScriptPlay::Unattended);
        else
            scriptState().strScriptFile = path;
    };
    // Several languages and none chosen: the options dialog asks, before any window shows.
    services.selectLanguageFile = [] {
        selectLanguageFile([] {
            Settings::loadProgramOptions();
            showOptionsDialog(nullptr);
        });
    };
    services.reportNoDataFolder = [](const QString& folder) {
        prompts().ask(
            {getLngText("Messages", "MsgNoDataFolder", folder), getLngText("Messages", "msgCapAttention"),
                PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
    };
    return services;
}

} // namespace kalvo
