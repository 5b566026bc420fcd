#pragma once

#include <QDesktopServices>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "app/AppState.h"
#include "app/ScriptState.h"
#include "app/main_window_texts.h"
#include "app/startup.h"
#include "dialogs/ActionContext.h"
#include "filelist/FileListStore.h"
#include "platform/ini_file.h"
#include "platform/ui/Form.h"
#include "support/TestDir.h"

namespace kalvo::test {

// The control of that object name in a dialog; a test that names a control the dialog lacks
// stops at once with the name.
template<typename T> T* control(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The main window as the dialogs see it: a real list of rows, the apply scope and a
// refresh that counts.
class TestContext final : public ActionContext {
public:
    FileListStore& fileList() override { return store; }
    int applyScopeIndex() const override { return scope; }
    void refreshPreview() override { ++refreshes; }
    void showStatus(const QString& text) override { statusTexts.append(text); }
    int currentRow() const override { return current; }

    FileListStore store;
    int scope = 0;
    int refreshes = 0;
    int current = -1;
    QStringList statusTexts;
};

// Menu captions and the apply scope as the main window would give them.
class TestMainTexts final : public MainWindowTexts {
public:
    QString menuCaption(const QString& menuName) const override { return captions.value(menuName.toLower()); }
    QString applyScopeText() const override { return scopeText; }

    QHash<QString, QString> captions;
    QString scopeText = QStringLiteral("all files");
};

// Records the addresses the desktop was asked to open instead of opening them.
class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl& url) { urls.append(url); }
};

// A program state for one dialog test: the shipped English texts and help, settings, data
// and recording in a temporary folder, a registered list of files that exist on disk.
class DialogEnvironment final {
public:
    explicit DialogEnvironment(const QString& language = QStringLiteral("English.lng"))
    {
        resetAppState();
        resetScriptState();
        clearIniCache();
        AppState& app = appState();
        app.strAppPath = QStringLiteral(KALVO_RESOURCES "/");
        app.strLngFile = app.strAppPath + language;
        app.strDataPath = dir.path();
        app.strSettingsFile = dir.filePath(QStringLiteral("settings.zqp"));
        // The letter classes and number-system characters, as start-up builds them by default.
        buildLetterTables(QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00fc\u00df"));
        scriptState().strScriptRecFile = dir.filePath(QStringLiteral("script.tmp"));
        setActionContext(&context);
    }

    ~DialogEnvironment()
    {
        FormLoader::unloadAll();
        setActionContext(nullptr);
        setMainWindowTexts(nullptr);
        resetScriptState();
        resetAppState();
        clearIniCache();
    }

    DialogEnvironment(const DialogEnvironment&) = delete;
    DialogEnvironment& operator=(const DialogEnvironment&) = delete;

    // Files of these names in the folder, listed with their own names as new names.
    void listFiles(const QStringList& names)
    {
        context.store.clear();
        for (const QString& name : names) {
            const QString path = dir.createFile(name, "x");
            QVERIFY(context.store.appendRow(FileRow(path, dir.path(), name)));
            context.store.setText(context.store.rowCount() - 1, SubItem::NewName, name);
        }
    }

    QStringList newNames() const
    {
        QStringList names;
        for (int i = 0; i < context.store.rowCount(); ++i)
            names.append(context.store.row(i).newName());
        return names;
    }

    // A script file whose steps hold the given INI text after [Main].
    QString writeScript(int steps, const QByteArray& stepSections)
    {
        return dir.createFile(QStringLiteral("Script/played.zqs"),
            "[Main]\r\nSteps=" + QByteArray::number(steps) + "\r\n" + stepSections);
    }

    TestDir dir;
    TestContext context;
};

} // namespace kalvo::test
