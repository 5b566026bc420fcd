#include "mainwindow/ui/main_window_services.h"

#include "app/ScriptState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "app/settings_save.h"
#include "app/ui/frmOptions.h"
#include "mainwindow/ui/frmMain.h"
#include "platform/Prompt.h"
#include "platform/ui/Form.h"

namespace kalvo {

namespace {

QString openButtonTagOf(int dialogStyle)
{
    return dialogStyle == 2 ? QStringLiteral("OpenFile2") : QStringLiteral("OpenFile1");
}

} // namespace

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
            // The main window reads its options from the settings when it starts, after
            // this question: what OK keeps in the program's state or hands to the window
            // goes into the settings, or the window's start would take it back.
            OptionsHooks& hooks = optionsHooks();
            const OptionsHooks kept = hooks;
            // The dialog is modal: the chosen open dialog lives here until OK stores it.
            QString openTag = openButtonTagOf(Settings::openDialogStyle());
            hooks.openButtonTag = [&openTag] { return openTag; };
            hooks.setOpenButtonTag = [&openTag](const QString& tag) { openTag = tag; };
            hooks.confirmed = [&openTag] {
                SettingsSave save;
                save.add(Settings::storeProgramOptions());
                save.add(Settings::setOpenDialogStyle(openTag.right(1).toInt()));
                return save.outcome();
            };
            showOptionsDialog(nullptr);
            hooks = kept;
        });
    };
    services.reportNoDataFolder = [](const QString& folder) {
        prompts().ask(
            {getLngText("Messages", "MsgNoDataFolder", folder), getLngText("Messages", "msgCapAttention"),
                PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
    };
    services.reportReadOnlyDataFolder = [](const QString& folder) {
        prompts().ask({getLngText("Messages", "MsgDataFolderReadOnly", folder),
            getLngText("Messages", "msgCapAttention"), PromptButtons::Ok, PromptIcon::Warning,
            PromptAnswer::Ok});
    };
    return services;
}

} // namespace kalvo
