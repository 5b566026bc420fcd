/*
 * Checks the basic file functions: telling files from folders, creating folders, renaming without
 * overwriting, replacing a file's contents, and converting names between QString and bytes. The
 * disk cases work in a fresh TestDir and look at both the returned result and the folder
 * afterwards, since a failed call must leave the old state whole. The name conversions are held
 * against QFile::encodeName and QFile::decodeName, row by row.
 */
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QFile>
#include <QTest>

#include "platform/file_system.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"

using namespace kalvo;

// The slots share nothing, so they can run singly or in any order.
class TestFileSystem final : public QObject {
    Q_OBJECT

private slots:
    void tellsFilesFromFoldersAndSpecialFiles()
    {
        test::TestDir dir;
        dir.createFile("file.txt", "x");
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        // The image-like name makes sure that the kind of entry decides and not its extension.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600) == 0);

        QVERIFY(fileExists(dir.filePath("file.txt")));
        QVERIFY(!fileExists(dir.filePath("folder")));
        QVERIFY(!fileExists(dir.filePath("pipe.jpg")));
        QVERIFY(!fileExists(dir.filePath("missing")));
        // An empty path must count as missing rather than as the current folder.
        QVERIFY(!fileExists(QString()));
        QVERIFY(folderExists(dir.filePath("folder")));
        QVERIFY(!folderExists(dir.filePath("file.txt")));
    }

    void createsNestedFolders()
    {
        test::TestDir dir;
        QVERIFY(createFolder(dir.filePath("a/b/c")).ok());
        QVERIFY(folderExists(dir.filePath("a/b/c")));
        // Creating a folder that already exists counts as success, so callers need not check
        // first.
        QVERIFY(createFolder(dir.filePath("a/b/c")).ok());
        dir.createFile("plain", "x");
        // A regular file stands where a parent folder would have to be, so this cannot succeed.
        QVERIFY(!createFolder(dir.filePath("plain/sub")).ok());
    }

    void renameNeverReplacesAnExistingTarget()
    {
        test::TestDir dir;
        dir.createFile("a.txt", "first");
        dir.createFile("b.txt", "second");
        const auto result = renameNoReplace(dir.filePath("a.txt"), dir.filePath("b.txt"));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, ErrorCode::TargetExists);
        // The error names the target, the path that is in the way, and not the source.
        QCOMPARE(result.error().path, dir.filePath("b.txt"));
        QCOMPARE(dir.read("a.txt"), QByteArray("first"));
        QCOMPARE(dir.read("b.txt"), QByteArray("second"));
    }

    // The two names differ only in case. A collision check that ignored case would take "a.txt"
    // itself for an existing target and refuse; the listing then proves the exact new spelling.
    void renamesToAFreeNameAndTellsCaseApart()
    {
        test::TestDir dir;
        dir.createFile("a.txt", "first");
        QVERIFY(renameNoReplace(dir.filePath("a.txt"), dir.filePath("A.txt")).ok());
        QCOMPARE(dir.entries(), QStringList {"A.txt"});
        QCOMPARE(dir.read("A.txt"), QByteArray("first"));
    }

    void renameOfAMissingFileIsAPathError()
    {
        test::TestDir dir;
        const auto result = renameNoReplace(dir.filePath("missing"), dir.filePath("b"));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, ErrorCode::PathAccess);
        QVERIFY(!result.error().message.isEmpty());
    }

    // A writer that returns false makes the replacement fail, even though it has already written
    // data. Those bytes must not show in "s.ini", and the listing must show no second file in
    // either outcome.
    void replaceIsAtomicAndLeavesNoTemporaryFile()
    {
        test::TestDir dir;
        dir.createFile("s.ini", "old contents");
        const auto failed = replaceFile(dir.filePath("s.ini"), [](QIODevice& device) {
            device.write("half of the new");
            return false; // the writer gives up part-way, as a crash would
        });
        QVERIFY(!failed.ok());
        QCOMPARE(dir.read("s.ini"), QByteArray("old contents"));
        QCOMPARE(dir.entries(), QStringList {"s.ini"});

        QVERIFY(replaceFileContents(dir.filePath("s.ini"), "new").ok());
        QCOMPARE(dir.read("s.ini"), QByteArray("new"));
        QCOMPARE(dir.entries(), QStringList {"s.ini"});
    }

    void replaceReportsDataThatNeverReachedTheDisk()
    {
        test::TestDir dir;
        dir.createFile("s.ini", "old contents");
        // One part of 700 bytes stays below the limit of 1024, but two make 1400 and exceed it.
        const QByteArray part(700, 'x');
        test::FileSizeLimit limit(1024);
        // Without a working limit the replacement would succeed and the checks below would fail
        // for a misleading reason.
        QVERIFY(limit.isActive());
        // Each write fits the buffer; only the flush at the end meets the full disk.
        const auto result = replaceFile(dir.filePath("s.ini"), [&part](QIODevice& device) {
            return device.write(part) == part.size() && device.write(part) == part.size();
        });
        // Both writes may well report success to the writer, so the result has to take in the
        // final flush as well.
        QVERIFY(!result.ok());
        QCOMPARE(dir.read("s.ini"), QByteArray("old contents"));
        QCOMPARE(dir.entries(), QStringList {"s.ini"});
    }

    void replaceInAMissingFolderFails()
    {
        test::TestDir dir;
        // Replacing does not create missing parent folders.
        QVERIFY(!replaceFileContents(dir.filePath("no/such/s.ini"), "x").ok());
    }

    // The rows cover the different lengths of UTF-8 sequences and the changes between them: U+07FF
    // is the last character that takes two bytes, U+0800 the first that takes three, and a
    // surrogate pair takes four.
    void fileNamesEncodeAsTheProgramsCodecDoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii/plain") << QStringLiteral("file_000001.txt");
        QTest::newRow("ascii/empty") << QString();
        QTest::newRow("latin/umlaut late") << QStringLiteral("new_file_\u00E4.txt");
        QTest::newRow("latin/umlaut first") << QStringLiteral("\u00FCber.txt");
        QTest::newRow("latin/temporary mark") << QStringLiteral("file_000001.txt\u00FF");
        QTest::newRow("latin/only marks") << QStringLiteral("\u00FF\u0080\u00FF");
        QTest::newRow("two-byte/highest") << QStringLiteral("\u03A9\u0416\u07FF");
        QTest::newRow("three-byte/lowest after latin") << QStringLiteral("\u00E9\u0800");
        QTest::newRow("wide/pair after latin") << QStringLiteral("\u00E9\U0001F600");
        QTest::newRow("wide/lone surrogate after latin") << QStringLiteral("\u00E9") + QChar(0xDC00);
        QTest::newRow("wide/cjk and emoji") << QStringLiteral("\u6587\u4EF6 \U0001F600.txt");
        QTest::newRow("wide/lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x");
    }

    void fileNamesEncodeAsTheProgramsCodecDoes()
    {
        QFETCH(QString, name);
        // The buffer is reused: a long name before leaves nothing behind.
        QByteArray buffer(64, 'z');
        const char* encoded = encodeFileName(name, buffer);
        const QByteArray expected = QFile::encodeName(name);
        // Building a QByteArray from the pointer reads up to the first zero byte, so this checks
        // the termination. The next comparison checks that the buffer shrank from its 64 bytes to
        // the exact length.
        QCOMPARE(QByteArray(encoded), expected);
        QCOMPARE(buffer, expected);
    }

    void folderEntriesDecodeAsTheProgramsCodecDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii/plain") << QByteArray("file_000001.txt");
        QTest::newRow("utf8/umlaut") << QByteArray("\xC3\xA4rger.txt");
        // Linux file names are plain bytes and need not be valid UTF-8, so such names can really
        // turn up in a folder.
        QTest::newRow("invalid/stray byte") << QByteArray("bad\xFFname");
        // The byte E6 opens a sequence of three bytes, but the name ends after two.
        QTest::newRow("invalid/cut sequence") << QByteArray("cut\xE6\x96");
    }

    void folderEntriesDecodeAsTheProgramsCodecDoes()
    {
        QFETCH(QByteArray, bytes);
        QString path = QStringLiteral("/some/folder/");
        // Appends in place: the folder part already in the path has to stay as it is.
        appendFileName(path, bytes.constData(), std::size_t(bytes.size()));
        QCOMPARE(path, QStringLiteral("/some/folder/") + QFile::decodeName(bytes));
    }
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "test_file_system.moc"
