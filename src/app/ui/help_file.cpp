/*
 * Resolves a window's help context to a place in the active language's help file and hands that to
 * the desktop. The file name is looked up again on each request, so a change of language takes
 * effect with the next one. Any result short of a successful open ends in a single warning.
 */
#include "app/ui/help_file.h"

#include <QFileInfo>

#include "app/AppState.h"
#include "app/language.h"
#include "platform/Prompt.h"
#include "platform/ui/shell_services.h"

namespace kalvo {

QString helpFilePath()
{
    const QString file = getLngText(QStringLiteral("Main"), QStringLiteral("hlpfile"));
    return file.isEmpty() ? QString() : appState().strAppPath + file;
}

QUrl helpTopicUrl(const QString& context)
{
    const QString path = helpFilePath();
    if (path.isEmpty())
        return {};
    // Made absolute first: a relative path would give a file URL that another program cannot
    // resolve.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!context.isEmpty())
        url.setFragment(context);
    return url;
}

void showHelpTopic(const QString& context)
{
    const QString path = helpFilePath();
    int result = ShellOpenFileNotFound;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        result = shellOpen(helpTopicUrl(context).toString(QUrl::FullyEncoded));
    // A value above 32 counts as opened, the ShellExecute convention.
    if (result > 32)
        return;
    PromptRequest request;
    // The file is there but nothing opens it: the user can still open it by hand.
    const QString key
        = result == ShellOpenNoAssociation ? QStringLiteral("MsgNoHelpViewer") : QStringLiteral("MsgNoHelp");
    request.text = getLngText(QStringLiteral("Messages"), key,
        path.isEmpty() ? getLngText(QStringLiteral("Main"), QStringLiteral("hlpfile")) : path);
    request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention"));
    request.icon = PromptIcon::Warning;
    prompts().ask(request);
}

} // namespace kalvo
