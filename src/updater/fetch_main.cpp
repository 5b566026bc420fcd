// The update check's fetch program: fetches one address into one file and ends. The file
// appears only complete, through a temporary file in its folder that takes its name at
// the end; after any failure no file is there. The address, and every address a redirect
// leads to, must pass the same rule as the program's own (https, or http on loopback).
//
// Switches: /noping (accepted, nothing to do), /URL=address, /file=target,
// /size=expected size (for the progress only; 0 unknown), /progresstext=text (written with
// the progress to standard error). Exit code 0 after a complete download, else 1.

#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "app/update_check.h"

using namespace kalvo;

namespace {

struct Switches {
    QString url;
    QString file;
    qint64 size = 0;
    QString progressText;
};

Switches readSwitches(const QStringList& arguments)
{
    Switches switches;
    for (const QString& argument : arguments) {
        auto value = [&](const char* name) -> std::optional<QString> {
            const QString prefix = QString::fromLatin1(name);
            if (!argument.startsWith(prefix, Qt::CaseInsensitive))
                return std::nullopt;
            return argument.mid(prefix.size());
        };
        if (auto url = value("/URL="))
            switches.url = *url;
        else if (auto file = value("/file="))
            switches.file = *file;
        else if (auto size = value("/size="))
            switches.size = size->toLongLong();
        else if (auto text = value("/progresstext="))
            switches.progressText = *text;
    }
    return switches;
}

void showProgress(const Switches& switches, qint64 received, qint64 total)
{
    if (switches.progressText.isEmpty())
        return;
    const qint64 expected = switches.size > 0 ? switches.size : total;
    if (expected > 0)
        std::fprintf(stderr, "%s %lld%%\n", qPrintable(switches.progressText), received * 100 / expected);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const Switches switches = readSwitches(arguments);
    const QUrl address(switches.url, QUrl::StrictMode);
    if (switches.file.isEmpty() || !isFetchAllowed(address))
        return 1;

    QSaveFile target(switches.file);
    if (!target.open(QIODevice::WriteOnly))
        return 1;
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& next) {
        if (isFetchAllowed(next))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (target.write(reply->readAll()) < 0)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [&](qint64 received, qint64 total) { showProgress(switches, received, total); });
    int exitCode = 1;
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        if (reply->error() == QNetworkReply::NoError)
            target.write(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && target.commit())
            exitCode = 0;
        else
            target.cancelWriting();
        QCoreApplication::exit(exitCode);
    });
    QCoreApplication::exec();
    return exitCode;
}
