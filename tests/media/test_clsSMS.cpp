/*
 * Checks the reader of .vmg message files: which paths it accepts, and how it turns tagged lines
 * into a name and number for sender and receiver and two dates. objSMS() is a shared reader that
 * no test here releases, so each case relies on Load() dropping the values of the file before it.
 * values() flattens a result to one line, which lets a table of short texts cover the parsing
 * rules.
 */
#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "media/clsSMS.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// The six values in one line, for comparing whole results.
QString values(const clsSMS& sms)
{
    // An unset date equals ZeroDate() and prints as zero, so "B||||zero|zero" is a sender's name
    // and nothing else.
    const auto date = [](const QDateTime& t) {
        return t == clsSMS::ZeroDate() ? QStringLiteral("zero") : t.toString(Qt::ISODate);
    };
    return QStringList {sms.NameSender(), sms.NumberSender(), sms.NameReceiver(), sms.NumberReceiver(),
        date(sms.DateMessage()), date(sms.DateNokia())}
        .join(u'|');
}

} // namespace

class TestClsSMS final : public QObject {
    Q_OBJECT

private:
    test::TestDir m_dir;

private slots:
    void readsTheFixturesWhateverTheirLineEnds_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"message-lf", "message-crlf", "message-utf16le"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void readsTheFixturesWhateverTheirLineEnds()
    {
        QFETCH(QString, name);
        const QString base = QStringLiteral(KALVO_FIXTURES "/vmg/") + name;
        QFile json(base + QStringLiteral(".json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
        QVERIFY(objSMS().Load(base + QStringLiteral(".vmg")));
        QCOMPARE(objSMS().NameSender(), o["NameSender"].toString());
        QCOMPARE(objSMS().NumberSender(), o["NumberSender"].toString());
        QCOMPARE(objSMS().NameReceiver(), o["NameReceiver"].toString());
        QCOMPARE(objSMS().NumberReceiver(), o["NumberReceiver"].toString());
        QCOMPARE(objSMS().DateMessage(), QDateTime::fromString(o["DateMessage"].toString(), Qt::ISODate));
        QCOMPARE(objSMS().DateNokia(), QDateTime::fromString(o["DateNokia"].toString(), Qt::ISODate));
    }

    void parsesTheLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // N and TEL belong to the sender outside an envelope and to the receiver between
        // BEGIN:VENV and END:VENV.
        QTest::newRow("envelope/sender outside, receiver inside")
            << QByteArray("N:Alice\nTEL:123\nBEGIN:VENV\nN:Bob\nTEL:456\nEND:VENV\n")
            << "Alice|123|Bob|456|zero|zero";
        // A lone END:VENV puts the name after it on the receiver's side.
        QTest::newRow("envelope/end without begin")
            << QByteArray("END:VENV\nN:Carol\n") << "||Carol||zero|zero";
        // Tags match in either case. Blanks at both ends of a value go, while the tab and the
        // inner blank stay.
        QTest::newRow("tags/lower case, blanks trimmed")
            << QByteArray("n:  Alice  \ntel:\t1 2 \n") << "Alice|\t1 2|||zero|zero";
        QTest::newRow("tags/tel with parameters is no number")
            << QByteArray("TEL;CELL:123\nN:Al;Ice\n") << "Al;Ice||||zero|zero";
        QTest::newRow("tags/last one wins") << QByteArray("N:A\nN:B\n") << "B||||zero|zero";
        QTest::newRow("nokia/letters removed")
            << QByteArray("X-NOK-DT:20050523T125932Z\n") << "||||zero|2005-05-23T12:59:32";
        QTest::newRow("nokia/ten digits change nothing")
            << QByteArray("X-NOK-DT:2005052312\n") << "||||zero|zero";
        // Day 32 of December is 1 January 2006, and hour 24 moves it on to 2 January at midnight.
        QTest::newRow("nokia/parts carry over")
            << QByteArray("X-NOK-DT:20051232240000\n") << "||||zero|2006-01-02T00:00:00";
        // Month 0 of 2005 is December 2004, and day 0 of that is the last day of the month before,
        // 30 November.
        QTest::newRow("nokia/month zero is the previous december")
            << QByteArray("X-NOK-DT:20050000000000\n") << "||||zero|2004-11-30T00:00:00";
        QTest::newRow("nokia/no representable year")
            << QByteArray("X-NOK-DT:00000000000000\n") << "||||zero|zero";
        QTest::newRow("date/later valid wins")
            << QByteArray("Date:23.05.2005 12:59:32\nDATE:2006-01-02 03:04\n")
            << "||||2006-01-02T03:04:00|zero";
        // With slashes the month comes first, and a missing time is midnight. An unreadable later
        // date leaves the earlier one standing.
        QTest::newRow("date/later invalid is ignored")
            << QByteArray("DATE:05/23/2005\ndate:not yet\n") << "||||2005-05-23T00:00:00|zero";
        QTest::newRow("crlf/envelope lines recognised")
            << QByteArray("BEGIN:VENV\r\nN:Bob \r\nEND:VENV\r\nN:Al\r\n") << "Al||Bob||zero|zero";
        QTest::newRow("empty file") << QByteArray() << "||||zero|zero";
        // UTF-16LE text of plain letters has a NUL behind each one; dropping them leaves N:A and a
        // line feed.
        QTest::newRow("utf-16/nul bytes vanish") << QByteArray("N\0:\0A\0\n\0", 8) << "A||||zero|zero";
    }

    void parsesTheLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QVERIFY(objSMS().Load(m_dir.createFile("m.vmg", content)));
        QCOMPARE(values(objSMS()), expected);
    }

    void loadsOnlyRegularFilesEndingInVmg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("upper-case extension") << "A.VMG" << true;
        QTest::newRow("mixed-case extension") << "b.Vmg" << true;
        QTest::newRow("other extension") << "c.txt" << false;
        QTest::newRow("no dot, dot in the folder") << "d.vmg/message" << false;
        QTest::newRow("missing file") << "" << false;
    }

    void loadsOnlyRegularFilesEndingInVmg()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QVERIFY(objSMS().Load(m_dir.createFile("earlier.vmg", "N:Earlier\n")));
        // An empty name stands for a path at which no file was created.
        const QString path
            = name.isEmpty() ? m_dir.filePath("missing.vmg") : m_dir.createFile(name, "N:Zed\n");
        QCOMPARE(objSMS().Load(path), loads);
        // A failed load leaves no value of the earlier file.
        QCOMPARE(objSMS().NameSender(), loads ? QStringLiteral("Zed") : QString());
    }

    void refusesAFifoWithoutBlocking()
    {
        // The name ends in .vmg, so the extension cannot be the reason for the refusal. A blocking
        // open would wait here for a writer.
        const QString path = m_dir.filePath("pipe.vmg");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(!objSMS().Load(path));
    }

    void keepsALineWithoutLineFeedsBounded()
    {
        QByteArray huge("N:");
        huge.append(4 * 1024 * 1024, 'x');
        QVERIFY(objSMS().Load(m_dir.createFile("huge.vmg", huge + "\nTEL:1\n")));
        // A line is cut at 64 KiB, 65,536 characters, of which "N:" takes two. The rest up to the
        // line feed is dropped, so the TEL line behind it is still read as a tag.
        QCOMPARE(objSMS().NameSender().size(), 64 * 1024 - 2);
        QCOMPARE(objSMS().NumberSender(), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestClsSMS)
#include "test_clsSMS.moc"
