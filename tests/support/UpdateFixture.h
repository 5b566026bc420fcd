#pragma once

#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/AppState.h"
#include "app/ui/frmAutoUpdate.h"
#include "platform/ini_file.h"
#include "support/ModalAnswer.h"
#include "support/TestDir.h"
#include "support/UpdateServer.h"

namespace kalvo::test {

// What the update check's tests share: a program folder with the fetch program (behind a
// script that logs each run) and the maker's key ring, a data folder with a settings file
// that points the check at a local server, and that server offering an installer signed by
// the maker.
struct UpdateFixture {
    static constexpr const char* QueryPath = "/downloads/autoupdate/autoupdate.php";

    UpdateFixture(TestSigner& maker)
    {
        AppState& state = appState();
        state.strAppPath = program.path();
        state.strDataPath = data.path();
        state.strSettingsFile = data.filePath(QStringLiteral("settings.zqp"));
        state.strLngFile = QStringLiteral(KALVO_RESOURCES "/English.lng");
        clearIniCache();
        const QString fetch = program.createFile(QStringLiteral("ZQ-AutoUpdate"),
            "#!/bin/sh\necho \"$@\" >> '" + fetchLog().toUtf8()
                + "'\nexec '" KALVO_FETCH_PROGRAM "' \"$@\"\n");
        QFile(fetch).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program.createFile(QStringLiteral("update-keyring.gpg"), maker.publicKeyRing());
        setSettings(server.base(), QStringLiteral("English"));

        const QString installer
            = data.createFile(QStringLiteral("source/setup.run"), markerInstaller(marker()));
        installerBytes = data.read(QStringLiteral("source/setup.run"));
        server.serve(QStringLiteral("/files/setup.run"), {200, installerBytes});
        server.serve(QStringLiteral("/files/setup.run.sig"), {200, maker.signatureOf(installer)});
    }

    void setSettings(const QString& server, const QString& language)
    {
        data.createFile(QStringLiteral("settings.zqp"),
            "[Settings]\r\nupdateserver=" + server.toUtf8() + "\r\nlng=" + language.toUtf8() + "\r\n");
        clearIniCache();
    }

    // The server's answer with an update, its offers as given.
    void offerUpdate(const QByteArray& offers)
    {
        server.serve(
            QString::fromLatin1(QueryPath), {200, "[UpdateInfo]\r\nUpdateAvailable=yes\r\n" + offers});
    }

    QByteArray installerOffer() const
    {
        return "UpdateURL=" + server.base().toUtf8()
            + "/files/setup.run\r\nUpdateName=Kalvo 2.0\r\n"
              "UpdateInfo=The new version\r\nUpdateSize="
            + QByteArray::number(installerBytes.size()) + "\r\n";
    }

    QString fetchLog() const { return program.filePath(QStringLiteral("fetch.log")); }
    QStringList fetchRuns() const
    {
        return QString::fromUtf8(program.read(QStringLiteral("fetch.log"))).split(u'\n', Qt::SkipEmptyParts);
    }
    QString marker() const { return data.filePath(QStringLiteral("installed.mark")); }

    // Runs the whole check; `onResults` works the results window when it opens.
    QString runCheck(std::function<void(frmAutoUpdate&)> onResults = {})
    {
        ModalAnswer results(
            "frmAutoUpdate",
            [&](QWidget* window) {
                auto* form = dynamic_cast<frmAutoUpdate*>(window);
                if (onResults)
                    onResults(*form);
                if (FormLoader::loaded<frmAutoUpdate>())
                    QTest::mouseClick(form->controls().get<QPushButton>(u"cmdCancel"), Qt::LeftButton);
            },
            [](QWidget* window) { return dynamic_cast<Form*>(window)->tag() == u"ShowResults"; });
        resultsShown = false;
        const QString installer = showUpdateCheck(nullptr);
        resultsShown = results.answered();
        return installer;
    }

    static QPushButton* button(frmAutoUpdate& window, const char16_t* name)
    {
        return window.controls().get<QPushButton>(name);
    }

    TestDir program;
    TestDir data;
    LocalHttpServer server;
    QByteArray installerBytes;
    bool resultsShown = false;
};

} // namespace kalvo::test
