/*
 * Starts the program, runs its event loop and takes everything down again in order. The prompt
 * service and the main window's hooks are set before the command line is processed, because that
 * step can already load the main window. The result of the event loop becomes the exit code.
 */
#include <QApplication>
#include <QIcon>

#include "app/AppState.h"
#include "app/language.h"
#include "app/startup.h"
#include "app/ui/frmStart.h"
#include "app/ui/identity_widgets.h"
#include "mainwindow/ui/frmMain.h"
#include "mainwindow/ui/main_window_services.h"
#include "platform/ui/Form.h"
#include "platform/ui/WidgetPrompt.h"

using namespace kalvo;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    WidgetPrompt prompt([](PromptAnswer answer) { return promptButtonCaption(answer); });
    setPromptService(&prompt);

    const StartupServices services = programStartupServices();
    mainWindowServices().initProgram = [services] {
        initProgram(services);
        QApplication::setWindowIcon(QIcon(programIconPath()));
    };
    mainWindowServices().showSplashWindow = [] { showSplashWindow(FormLoader::loaded<frmMain>()); };

    QStringList arguments = QCoreApplication::arguments();
    // The first entry is the program's own path, not an argument for it.
    arguments.removeFirst();
    processCommandArguments(commandArguments(arguments), services);
    // Files of the command line were added without a refresh of their own; the window
    // shows their count and colours once they are all in.
    const bool loadedByArguments = FormLoader::loaded<frmMain>() != nullptr;
    frmMain& window = FormLoader::load<frmMain>();
    if (loadedByArguments)
        window.refreshPreview();
    const int result = QApplication::exec();
    // The forms go while the application object still exists, since widgets must not outlive it.
    // `prompt` is a local object, so the service pointer is cleared before it goes out of scope.
    FormLoader::unloadAll();
    setPromptService(nullptr);
    return result;
}
