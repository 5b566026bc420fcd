/*
 * Checks reading and writing of INI files by section and key, from the file's raw bytes to the
 * value returned and back. Where a test has a twin ending in _data, Qt runs that first and then
 * the test once per row; QFETCH finds columns by name, so names and types must agree in both.
 * Files live in a TestDir made anew for each run, and init() empties the cache beforehand, so that
 * reads start from the disk. The later tests change a file between reads to show that the cache
 * does not serve old contents.
 */
#include <QTest>

#include "platform/ini_file.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Gives the text the line ends that a write is expected to produce. The input must use bare \n, as
// an existing \r\n would become \r\r\n.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

} // namespace

class TestIniFile final : public QObject {
    Q_OBJECT

private slots:
    void init() { clearIniCache(); }

    void readsWithProfileSemantics_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray basic = "[Settings]\nlng=English\n";
        QTest::newRow("names/other case") << basic << "SETTINGS"
                                          << "LNG"
                                          << "English";
        // Blanks and tabs are dropped inside the brackets and on both sides of key and value.
        QTest::newRow("names/blanks around") << QByteArray("[ Main ]\n  Col1  =  3000\t\n") << "Main"
                                             << "col1"
                                             << "3000";
        // Case is ignored beyond ASCII too: ö matches Ö and Ä matches ä.
        QTest::newRow("names/non-ascii letters") << QByteArray("[Größe]\nÄ=1\n") << "GRÖßE"
                                                 << "ä"
                                                 << "1";
        QTest::newRow("missing/section") << basic << "Main"
                                         << "lng"
                                         << "";
        QTest::newRow("missing/key") << basic << "Settings"
                                     << "savset"
                                     << "";
        QTest::newRow("missing/key of another section") << QByteArray("[A]\nk=1\n[B]\nj=2\n") << "A"
                                                        << "j"
                                                        << "";
        QTest::newRow("first/key of a name wins") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                                  << "k"
                                                  << "1";
        // Sections of the same name are not merged: j stands only in the second one, so it is not
        // found.
        QTest::newRow("first/section of a name wins") << QByteArray("[A]\nk=1\n[a]\nk=2\nj=3\n") << "A"
                                                      << "j"
                                                      << "";
        QTest::newRow("ignored/key before any section") << QByteArray("k=0\n[A]\n") << "A"
                                                        << "k"
                                                        << "";
        // The bare k does not count as the first key of that name, or the result would be empty
        // instead of 5.
        QTest::newRow("ignored/line without equals") << QByteArray("[A]\nk\nk=5\n") << "A"
                                                     << "k"
                                                     << "5";
        // The first equals sign ends the key; the rest, blanks trimmed, is the value.
        QTest::newRow("value/keeps further equals") << QByteArray("[A]\nk= a=b \n") << "A"
                                                    << "k"
                                                    << "a=b";
        QTest::newRow("value/empty") << QByteArray("[A]\nk=\n") << "A"
                                     << "k"
                                     << "";
        // The bytes are UTF-8 for U+0090 and U+00A0. QString::trimmed() would strip the no-break
        // space at the end, so a reader that used it would fail here.
        QTest::newRow("value/keeps the stored-blank marker and no-break space")
            << QByteArray("[A]\nk=\xC2\x90x\xC2\xA0\n") << "A"
            << "k" << QStringLiteral("\u0090x\u00A0");
        // The length is given because the constructor would otherwise stop at the NUL: 4 bytes of
        // header line, 2 of "k=", 2 of "ab", the NUL, 2 of "cd" and the line break make 12.
        QTest::newRow("value/cut at nul") << QByteArray("[A]\nk=ab\0cd\n", 12) << "A"
                                          << "k"
                                          << "ab";
        // The value has 998 + 2 = 1000 characters and is cut to 999: the y stays, the z goes. The
        // next row shows that exactly 999 pass uncut.
        QTest::newRow("value/999 of 1000") << "[A]\nk=" + QByteArray(998, 'x') + "yz\n"
                                           << "A"
                                           << "k" << QString(998, u'x') + u'y';
        QTest::newRow("value/999 kept") << "[A]\nk=" + QByteArray(999, 'x') + "\n"
                                        << "A"
                                        << "k" << QString(999, u'x');
        // F6 followed by DF is not valid UTF-8, so the bytes are read as Windows-1252. The e is
        // written \x65 because a plain e would be taken as a further digit of the hex escape
        // before it.
        QTest::newRow("encoding/windows-1252") << QByteArray("[A]\r\nk=Gr\xF6\xDF\x65\r\n") << "a"
                                               << "K" << QStringLiteral("Größe");
        QTest::newRow("encoding/utf-8 with crlf") << crlf("[A]\nk=Gr\xC3\xB6\xC3\x9F\x65\n") << "A"
                                                  << "k" << QStringLiteral("Größe");
    }

    void readsWithProfileSemantics()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        test::TestDir dir;
        const QString path = dir.createFile("a.ini", contents);
        QCOMPARE(readProfileString(path, section, key), expected);
    }

    void missingOrUnreadablePathsReadEmpty()
    {
        test::TestDir dir;
        // A missing file, a folder and an empty path all read as empty. QCOMPARE treats null and
        // empty strings as equal, so this does not tell which of the two comes back.
        QCOMPARE(readProfileString(dir.filePath("missing.ini"), u"A", u"k"), QString());
        QCOMPARE(readProfileString(dir.path(), u"A", u"k"), QString());
        QCOMPARE(readProfileString(QString(), u"A", u"k"), QString());
    }

    void writes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // The null array stands for no file at all; writes() tests isNull(), so an empty but
        // non-null array would create an empty file instead.
        QTest::newRow("create/file") << QByteArray() << "Main"
                                     << "Col1"
                                     << "3000" << crlf("[Main]\nCol1=3000\n");
        QTest::newRow("create/section after a blank line") << QByteArray("[A]\nk=1\n") << "B"
                                                           << "j"
                                                           << "2" << crlf("[A]\nk=1\n\n[B]\nj=2\n");
        // The new key goes after the section's last line that is not blank, here the note, so the
        // blank line still parts the two sections.
        QTest::newRow("create/key at the end of its section")
            << QByteArray("[A]\nk=1\n; note\n\n[B]\nj=2\n") << "a"
            << "new"
            << "x" << crlf("[A]\nk=1\n; note\nnew=x\n\n[B]\nj=2\n");
        QTest::newRow("create/key in an empty section") << QByteArray("[A]\n[B]\n") << "A"
                                                        << "k"
                                                        << "1" << crlf("[A]\nk=1\n[B]\n");
        // The key keeps the file's spelling K, not the caller's k, while the blanks around it go.
        // Only the first match in [A] changes; the second k and the one in [B] stay.
        QTest::newRow("replace/first key in place keeping every other line")
            << QByteArray(";top\n[A]\n  K = old \nstray line\nk=second\n[B]\nk=other\n") << "a"
            << "k"
            << "new" << crlf(";top\n[A]\nK=new\nstray line\nk=second\n[B]\nk=other\n");
        QTest::newRow("replace/empty value keeps the key") << QByteArray("[A]\nk=1\n") << "A"
                                                           << "k"
                                                           << "" << crlf("[A]\nk=\n");
        // The lone E4 is ä in Windows-1252. The whole file is written back as UTF-8, so the
        // untouched line changes its bytes as well, to C3 A4.
        QTest::newRow("replace/windows-1252 file becomes utf-8")
            << QByteArray("[A]\nt=\xE4\nk=1\n") << "A"
            << "k" << QStringLiteral("ö") << crlf("[A]\nt=\xC3\xA4\nk=\xC3\xB6\n");
        // Each \r and each \n becomes one blank, so \r\n gives two. Left as it was, the value
        // would put a [B] header into the file.
        QTest::newRow("value/line breaks become blanks") << QByteArray("[A]\n") << "A"
                                                         << "k"
                                                         << "a\nb\r\n[B]" << crlf("[A]\nk=a b  [B]\n");
    }

    void writes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        test::TestDir dir;
        const QString path = before.isNull() ? dir.filePath("a.ini") : dir.createFile("a.ini", before);
        QVERIFY(writeProfileString(path, section, key, value).ok());
        QCOMPARE(dir.read("a.ini"), after);
        // No temporary or backup file may remain beside the written one.
        QCOMPARE(dir.entries(), QStringList {"a.ini"});
        QCOMPARE(readProfileString(path, section, key), trimmedValue(value));
    }

    void refusesNamesThatCannotBeStored_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty section") << ""
                                       << "k";
        QTest::newRow("blank key") << "A"
                                   << "  ";
        // Stored as "a=b=v", this would read back as key a with value "b=v".
        QTest::newRow("key with equals") << "A"
                                         << "a=b";
        // A line "[B]=v" would start like a section header.
        QTest::newRow("key like a header") << "A"
                                           << "[B]";
        QTest::newRow("section with bracket") << "A]x"
                                              << "k";
        QTest::newRow("section with line break") << "A\n[B"
                                                 << "k";
    }

    void refusesNamesThatCannotBeStored()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        test::TestDir dir;
        const QString path = dir.createFile("a.ini", "[A]\nk=1\n");
        QVERIFY(!writeProfileString(path, section, key, "v").ok());
        // The bytes must be untouched, line ends included: a successful write would have turned \n
        // into \r\n.
        QCOMPARE(dir.read("a.ini"), QByteArray("[A]\nk=1\n"));
    }

    void neverReplacesSomethingThatIsNoFile()
    {
        test::TestDir dir;
        // The folder is not empty, so the check below also shows that its contents survive the
        // refused write.
        QVERIFY(QDir().mkpath(dir.filePath("folder.ini/inner")));
        QVERIFY(!writeProfileString(dir.filePath("folder.ini"), "A", "k", "v").ok());
        QVERIFY(QFileInfo(dir.filePath("folder.ini/inner")).isDir());
        // Missing parent folders are not created; the write fails instead.
        QVERIFY(!writeProfileString(dir.filePath("no/such/folder.ini"), "A", "k", "v").ok());
    }

    void rereadsAFileChangedBehindTheCache()
    {
        test::TestDir dir;
        // A fixed stamp a minute back, from which the second version differs by exactly one
        // millisecond, however fast the test runs.
        const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-60);
        const QString path = dir.createFile("a.ini", "[A]\nk=1\n", stamp);
        QCOMPARE(readProfileString(path, u"A", u"k"), QStringLiteral("1"));
        // Same size, written in place: only the time stamp tells the versions apart.
        dir.createFile("a.ini", "[A]\nk=2\n", stamp.addMSecs(1));
        QCOMPARE(readProfileString(path, u"A", u"k"), QStringLiteral("2"));
        // A removed file must read as empty at once rather than give the cached 2.
        QVERIFY(QFile::remove(path));
        QCOMPARE(readProfileString(path, u"A", u"k"), QString());
    }

    void ownWriteIsSeenByTheNextRead()
    {
        test::TestDir dir;
        const QString path = dir.createFile("a.ini", "[A]\nk=1\n");
        QCOMPARE(readProfileString(path, u"A", u"k"), QStringLiteral("1"));
        QVERIFY(writeProfileString(path, "A", "k", "2").ok());
        QCOMPARE(readProfileString(path, u"A", u"k"), QStringLiteral("2"));
        // Replacing all the lines has to refresh the cache just as writing a single value does.
        QVERIFY(writeIniLines(path, {"[A]", "k=3"}).ok());
        QCOMPARE(readProfileString(path, u"a", u"K"), QStringLiteral("3"));
        QCOMPARE(readIniLines(path).value(), QStringList({"[A]", "k=3"}));
        // Unlike readProfileString(), which gives an empty string, reading the lines of a missing
        // file reports an error.
        QVERIFY(!readIniLines(dir.filePath("missing.ini")).ok());
    }

    // A file that cannot be read says why, as the system tells it, and no value is read from
    // it; reading /proc/self/mem at address 0 fails with EIO, also for root.
    void aFileThatCannotBeReadGivesTheSystemsReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << "The file or folder does not exist";
        QTest::newRow("read error") << "/proc/self/mem"
                                    << "An input or output error occurred";
    }
    void aFileThatCannotBeReadGivesTheSystemsReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        test::TestDir dir;
        // The row holds only a marker, since the directory does not exist until the test runs. The
        // error must later name this full path.
        if (path == u"missing")
            path = dir.filePath("missing.ini");
        const auto lines = readIniLines(path);
        QVERIFY(!lines.ok());
        QCOMPARE(lines.error().message, reason);
        QCOMPARE(lines.error().path, path);
        QCOMPARE(readProfileString(path, u"A", u"k"), QString());
    }

private:
    // Works out what a written value reads back as: each \n and \r becomes a blank, then both ends
    // are trimmed. So "a\nb\r\n[B]" gives "a b  [B]" with two blanks before the bracket, as inner
    // blanks are kept.
    static QString trimmedValue(QString value)
    {
        return value.replace(u'\n', u' ').replace(u'\r', u' ').trimmed();
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
