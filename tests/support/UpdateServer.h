#pragma once

#include <QFile>
#include <QHash>
#include <QNetworkInterface>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

#include "support/TestDir.h"

namespace kalvo::test {

// A tiny HTTP server on 127.0.0.1 for the update check's tests: it answers each path from a
// table (404 for any other) and records every request's path with its query as it arrived.
class LocalHttpServer final : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location = {};
        // Sends only this many bytes of the body and then closes the connection, as a
        // download cut off halfway; -1 sends it all.
        qsizetype cutAfter = -1;
        // The Content-Length header's value instead of the body's size; an empty one sends
        // none, so the body ends when the connection closes.
        std::optional<QByteArray> lengthHeader = {};
        // Sends the body one byte every this many milliseconds, as a server that keeps a
        // fetch alive without ever finishing it.
        int trickleMs = 0;
    };

    LocalHttpServer()
    {
        // On every interface, so that an address of this machine that is not loopback reaches
        // it too: the tests use that to see that plain http there is refused.
        m_server.listen(QHostAddress::AnyIPv4, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The server by an address of this machine that is not loopback; "" when it has none.
    QString nonLoopbackBase() const
    {
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return QStringLiteral("http://%1:%2").arg(address.toString()).arg(m_server.serverPort());
        }
        return {};
    }
    void serve(const QString& path, Reply reply) { m_replies.insert(path, std::move(reply)); }
    // Stops listening, so that a fetch meets a refused connection.
    void stop() { m_server.close(); }

    QStringList requests;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        const QString target = QString::fromLatin1(head.split(' ').value(1));
        m_heads.remove(socket);
        requests.append(target);
        const Reply reply = m_replies.value(target.section(u'?', 0, 0), Reply {404, "not here"});
        const QByteArray length = reply.lengthHeader.value_or(QByteArray::number(reply.body.size()));
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!length.isEmpty())
            response += "Content-Length: " + length + "\r\n";
        response += "Connection: close\r\n";
        if (!reply.location.isEmpty())
            response += "Location: " + reply.location + "\r\n";
        const QByteArray body = reply.cutAfter < 0 ? reply.body : reply.body.left(reply.cutAfter);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (reply.trickleMs > 0) {
            socket->write(response + "\r\n");
            trickle(socket, body, reply.trickleMs);
            return;
        }
        socket->write(response + "\r\n" + body);
        socket->disconnectFromHost();
    }

    void trickle(QTcpSocket* socket, const QByteArray& body, int intervalMs)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(intervalMs);
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_heads;
};

// An OpenPGP key made for the test in a home folder of its own, which signs files with
// detached signatures and exports its public key as a key ring.
class TestSigner final {
public:
    explicit TestSigner(const QString& user)
    {
        gpg({"--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--quick-gen-key", user, "ed25519",
            "sign", "never"});
    }
    ~TestSigner()
    {
        QProcess::execute(QStringLiteral("gpgconf"), {"--homedir", m_home.path(), "--kill", "all"});
    }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    QByteArray publicKeyRing() { return gpg({"--export"}); }
    QByteArray signatureOf(const QString& file) { return gpg({"--detach-sign", "--output", "-", file}); }

private:
    QByteArray gpg(QStringList arguments)
    {
        arguments.prepend(m_home.path());
        arguments.prepend(QStringLiteral("--homedir"));
        QProcess process;
        process.start(QStringLiteral("gpg"), arguments);
        process.waitForFinished(60000);
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_home;
};

// A harmless installer: a shell script that writes the marker file when it runs, padded
// so that it is larger than the smallest size an installer may have.
inline QByteArray markerInstaller(const QString& marker)
{
    return "#!/bin/sh\n# Stands in for an installer in the update check's tests; it only leaves a mark.\n"
           "echo installed > '"
        + marker.toUtf8() + "'\n";
}

} // namespace kalvo::test
