// The update check's fetch program: fetches one address into one file and ends. The file
// appears only complete: the bytes go to the target's name followed by ".part", which takes
// the target's name at the end; after any failure neither is there. The address, and every
// address a redirect leads to, must pass the same rule as the program's own (https, or http
// on loopback).
//
// Switches: /noping (accepted, nothing to do), /URL=address, /file=target,
// /size=expected size (for the progress only; 0 unknown), /progresstext=text (written with
// the progress to standard error), /maxsize=bytes (more is refused; 0 no bound),
// /timeout=milliseconds (the whole fetch, however the server trickles; 0 no bound).
// Exit code 0 after a complete download, 2 when the answer was larger than /maxsize, 3 when
// the time ran out, else 1.

#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/update_check.h"

using namespace kalvo;

namespace {

struct Switches {
    QString url;
    QString file;
    qint64 size = 0;
    QString progressText;
    qint64 maxSize = 0;
    qint64 timeout = 0;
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
        else if (auto maxSize = value("/maxsize="))
            switches.maxSize = maxSize->toLongLong();
        else if (auto timeout = value("/timeout="))
            switches.timeout = timeout->toLongLong();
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

// One fetch into the ".part" file, with its bounds; the exit code tells how it ended.
class Fetch final {
public:
    Fetch(const Switches& switches, const QUrl& address)
        : m_switches(switches)
        , m_part(switches.file + QStringLiteral(".part"))
    {
        QNetworkRequest request(address);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setTransferTimeout(30000);
        m_reply = m_network.get(request);
        QObject::connect(m_reply, &QNetworkReply::redirected, m_reply, [this](const QUrl& next) {
            if (isFetchAllowed(next))
                emit m_reply->redirectAllowed();
            else
                m_reply->abort();
        });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && tooLarge(length.toLongLong()))
                stop(ExitTooLarge);
        });
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { take(); });
        QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply,
            [this](qint64 received, qint64 total) { showProgress(m_switches, received, total); });
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { finish(); });
        if (switches.timeout > 0)
            QTimer::singleShot(switches.timeout, m_reply, [this] { stop(ExitTimedOut); });
    }

    bool open() { return m_part.open(QIODevice::WriteOnly | QIODevice::Truncate); }

    int exitCode() const { return m_exitCode; }

private:
    static constexpr int ExitFailed = 1;
    static constexpr int ExitTooLarge = 2;
    static constexpr int ExitTimedOut = 3;

    bool tooLarge(qint64 bytes) const { return m_switches.maxSize > 0 && bytes > m_switches.maxSize; }

    void take()
    {
        const QByteArray bytes = m_reply->readAll();
        if (tooLarge(m_part.size() + bytes.size()))
            stop(ExitTooLarge);
        else if (m_part.write(bytes) < 0)
            stop(ExitFailed);
    }

    // Ends the fetch with a failure; the reply's finished signal follows.
    void stop(int exitCode)
    {
        if (m_exitCode == ExitFailed)
            m_exitCode = exitCode;
        m_stopped = true;
        m_reply->abort();
    }

    void finish()
    {
        if (!m_stopped && m_reply->error() == QNetworkReply::NoError)
            take();
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool complete = !m_stopped && m_reply->error() == QNetworkReply::NoError && status >= 200
            && status < 300 && m_part.flush();
        m_part.close();
        if (complete && m_part.rename(m_switches.file))
            m_exitCode = 0;
        else
            m_part.remove();
        QCoreApplication::exit(m_exitCode);
    }

    const Switches& m_switches;
    QFile m_part;
    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr;
    int m_exitCode = ExitFailed;
    bool m_stopped = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const Switches switches = readSwitches(arguments);
    const QUrl address(switches.url, QUrl::StrictMode);
    if (switches.file.isEmpty() || !isFetchAllowed(address) || QFile::exists(switches.file))
        return 1;
    Fetch fetch(switches, address);
    if (!fetch.open())
        return 1;
    QCoreApplication::exec();
    return fetch.exitCode();
}
