#include <QTest>

#include "app/AppState.h"
#include "app/settings_store.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

QStringList linesOf(const QByteArray& bytes)
{
    return splitLines(decodeText(bytes));
}

} // namespace

class TestSettingsStore final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        resetAppState();
        clearIniCache();
    }

    void readsStoredValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("number/plain") << QByteArray("k=7") << "7" << 7;
        QTest::newRow("number/negative with blanks") << QByteArray("k =  -25 ") << "-25" << -25;
        QTest::newRow("number/largest") << QByteArray("k=2147483647") << "2147483647" << 2147483647;
        QTest::newRow("missing/key") << QByteArray("other=1") << "" << -1;
        QTest::newRow("missing/empty value") << QByteArray("k=") << "" << -1;
        QTest::newRow("not a number/text") << QByteArray("k=abc") << "abc" << -1;
        QTest::newRow("not a number/trailing text") << QByteArray("k=7px") << "7px" << -1;
        QTest::newRow("not a number/beyond 32 bits") << QByteArray("k=4294967296") << "4294967296" << -1;
        QTest::newRow("marker/not yet tidied") << QByteArray("k=<<DELETE>>") << "" << -1;
        QTest::newRow("marker/with blanks") << QByteArray("k=  <<DELETE>> ") << "" << -1;
        QTest::newRow("marker/lower case is text") << QByteArray("k=<<delete>>") << "<<delete>>" << -1;
        QTest::newRow("marker/inside a text") << QByteArray("k=a<<DELETE>>") << "a<<DELETE>>" << -1;
    }

    void readsStoredValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QFETCH(int, number);
        test::TestDir dir;
        const QString file = dir.createFile("s.ini", "[Sec]\n" + line + "\n");
        QCOMPARE(readIniString("sec", "K", file), text);
        QCOMPARE(readIniLong("SEC", "k", file), number);
        QCOMPARE(readIniString("Sec", "k", dir.filePath("missing.ini")), QString());
        QCOMPARE(readIniLong("Sec", "k", dir.filePath("missing.ini")), -1);
    }

    void checkValueToBool_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1 is true") << 1 << false << true;
        QTest::newRow("0 is false") << 0 << true << false;
        QTest::newRow("missing takes true") << -1 << true << true;
        QTest::newRow("missing takes false") << -1 << false << false;
        QTest::newRow("2 takes true") << 2 << true << true;
        QTest::newRow("2 takes false") << 2 << false << false;
        QTest::newRow("-7 takes true") << -7 << true << true;
    }

    void checkValueToBool()
    {
        QFETCH(int, value);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QCOMPARE(kalvo::checkValueToBool(value, defaultValue), expected);
    }

    void writesTextsNumbersAndCheckValues()
    {
        test::TestDir dir;
        const QString file = dir.filePath("s.ini");
        QVERIFY(writeIniValue("Main", "Col1", std::int64_t(-42), file).ok());
        QVERIFY(writeIniValue("Settings", "lng", "Deutsch", file).ok());
        QVERIFY(writeIniValue("Settings", "savset", boolToCheckValue(true), file).ok());
        QVERIFY(writeIniValue("Settings", "protren", boolToCheckValue(false), file).ok());
        QVERIFY(writeIniValue("Settings", "lastpath", "", file).ok());
        QCOMPARE(linesOf(dir.read("s.ini")),
            QStringList({"[Main]", "Col1=-42", "", "[Settings]", "lng=Deutsch", "savset=1", "protren=0",
                "lastpath="}));
        QCOMPARE(readIniLong("main", "col1", file), -42);
        QVERIFY(kalvo::checkValueToBool(readIniLong("Settings", "savset", file), false));
        QVERIFY(!kalvo::checkValueToBool(readIniLong("Settings", "protren", file), true));
    }

    void compactIniFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("marker/key removed")
            << QByteArray("[A]\nk=<<DELETE>>\nj=1\n") << QByteArray("[A]\nj=1\n");
        QTest::newRow("marker/blanks after it")
            << QByteArray("[A]\nk = <<DELETE>>  \nj=1\n") << QByteArray("[A]\nj=1\n");
        QTest::newRow("marker/lower case stays")
            << QByteArray("[A]\nk=<<delete>>\n") << QByteArray("[A]\nk=<<delete>>\n");
        QTest::newRow("marker/a value only ending in it stays")
            << QByteArray("[A]\nk=old <<DELETE>>\n; x <<DELETE>>\nj=1\n")
            << QByteArray("[A]\nk=old <<DELETE>>\n; x <<DELETE>>\nj=1\n");
        QTest::newRow("headers/blank line before all but the first")
            << QByteArray("[A]\nk=1\n[B]\nj=2\n[C]\n") << QByteArray("[A]\nk=1\n\n[B]\nj=2\n\n[C]\n");
        QTest::newRow("headers/blank lines already there stay")
            << QByteArray("[A]\n\n\n[B]\n") << QByteArray("[A]\n\n\n[B]\n");
        QTest::newRow("headers/header after header")
            << QByteArray("[A]\n[B]\n") << QByteArray("[A]\n\n[B]\n");
        QTest::newRow("headers/after a removed line")
            << QByteArray("[A]\nk=<<DELETE>>\n[B]\n") << QByteArray("[A]\n\n[B]\n");
        QTest::newRow("headers/removed first line")
            << QByteArray("x=<<DELETE>>\n[A]\n") << QByteArray("\n[A]\n");
        QTest::newRow("headers/line of blanks is not empty")
            << QByteArray("[A]\n  \n[B]\n") << QByteArray("[A]\n  \n\n[B]\n");
        QTest::newRow("encoding/windows-1252 text kept")
            << QByteArray("[A]\nk=Gr\xF6\xDF\x65\n[B]\n") << QByteArray("[A]\nk=Größe\n\n[B]\n");
    }

    void compactIniFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        test::TestDir dir;
        const QString file = dir.createFile("s.ini", before);
        QVERIFY(kalvo::compactIniFile(file).ok());
        const QByteArray once = dir.read("s.ini");
        QCOMPARE(linesOf(once), linesOf(after));
        QCOMPARE(dir.entries(), QStringList {"s.ini"});
        // Tidying a tidy file changes nothing.
        QVERIFY(kalvo::compactIniFile(file).ok());
        QCOMPARE(dir.read("s.ini"), once);
    }

    void oneLineOfAnotherEncodingLeavesTheOthersAsTheyAre()
    {
        test::TestDir dir;
        const QString file = dir.createFile("s.ini", "[A]\r\nname=M\xC3\xBCller\r\nold=Gr\xF6\xDF\x65\r\n");
        QCOMPARE(readIniString("A", "name", file), QStringLiteral("Müller"));
        QCOMPARE(readIniString("A", "old", file), QStringLiteral("Größe"));
        QVERIFY(writeIniValue("A", "new", "x", file).ok());
        QCOMPARE(dir.read("s.ini"),
            QByteArray("[A]\r\nname=M\xC3\xBCller\r\nold=Gr\xC3\xB6\xC3\x9F"
                       "e\r\nnew=x\r\n"));
    }

    void compactOfAMissingFileCreatesNothing()
    {
        test::TestDir dir;
        QVERIFY(kalvo::compactIniFile(dir.filePath("settings.zqp")).ok());
        QVERIFY(kalvo::compactIniFile(QString()).ok());
        QCOMPARE(dir.entries(), QStringList());
    }

    void compactLeavesOtherFilesOfTheDataFolderAlone()
    {
        test::TestDir dir;
        appState().strDataPath = dir.path();
        dir.createFile("format.tmp", "someone else's");
        const QString file = dir.createFile("settings.zqp", "[A]\nk=<<DELETE>>\n[B]\n");
        QVERIFY(kalvo::compactIniFile(file).ok());
        QCOMPARE(dir.read("format.tmp"), QByteArray("someone else's"));
        QCOMPARE(dir.entries(), QStringList({"format.tmp", "settings.zqp"}));
    }

    void interruptedRewritesKeepTheOldFile()
    {
        test::TestDir dir;
        QByteArray before = "[A]\nold=<<DELETE>>\n";
        for (int i = 0; i < 200; ++i)
            before += "key" + QByteArray::number(i) + "=some value of the user\n";
        const QString file = dir.createFile("settings.zqp", before);
        {
            test::FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            QVERIFY(!kalvo::compactIniFile(file).ok());
            QVERIFY(!writeIniValue("A", "new", QString(2000, u'x'), file).ok());
        }
        QCOMPARE(dir.read("settings.zqp"), before);
        QCOMPARE(dir.entries(), QStringList {"settings.zqp"});
        QCOMPARE(readIniString("A", "key7", file), QStringLiteral("some value of the user"));
        QCOMPARE(readIniString("A", "new", file), QString());
        // Once writing works again, the same calls succeed.
        QVERIFY(kalvo::compactIniFile(file).ok());
        QVERIFY(!dir.read("settings.zqp").contains("<<DELETE>>"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
