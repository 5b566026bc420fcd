/*
 * Checks how bytes become text and text becomes lines, and the way back to a file. Decoding takes
 * valid UTF-8 as such and reads anything else as Windows-1252, which gives every byte a character.
 * The data slots feed the slots of the same name, and the file tests write lines, compare the raw
 * bytes and read them back.
 */
#include <QTest>

#include "platform/text_codec.h"
#include "support/TestDir.h"

using namespace kalvo;

class TestTextCodec final : public QObject {
    Q_OBJECT

private slots:
    void decodesWindows1252EveryByteOneToOne()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = decodeWindows1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x80], QChar(0x20AC));
        QCOMPARE(text[0x9F], QChar(0x0178));
        // Windows-1252 gives these five bytes no character. They become the code points of the
        // same value, so that encoding the text restores all 256 bytes.
        for (int undefinedByte : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QCOMPARE(text[undefinedByte].unicode(), char16_t(undefinedByte));
        QCOMPARE(text[0xE4], QChar(u'ä'));
        QCOMPARE(encodeWindows1252(text), all);
        QCOMPARE(encodeWindows1252(u"a\u4e2d"), QByteArray("a?"));
    }

    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("utf-8") << QByteArray("\xC3\xA4\xE2\x82\xAC") << QStringLiteral("ä€");
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("x");
        // 0xE4 opens a three-byte UTF-8 sequence, but only one byte follows, so the whole text is
        // read as Windows-1252.
        QTest::newRow("windows-1252") << QByteArray("\xE4\x80") << QStringLiteral("ä€");
        // The literal is split because a hex escape takes in every hex digit after it: "\x90b"
        // would be one escape, not 0x90 and a b.
        QTest::newRow("blank marker byte") << QByteArray("a\x90"
                                                         "b")
                                           << QStringLiteral("a\u0090b");
        QTest::newRow("truncated utf-8 is 1252") << QByteArray("a\xC3") << QStringLiteral("aÃ");
    }

    void decodeText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The qualified name is needed: the slot of the same name hides the free function here.
        QCOMPARE(kalvo::decodeText(bytes), text);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\n") << QStringList {"a", "b"};
        QTest::newRow("lf, no final end") << QStringLiteral("a\nb") << QStringList {"a", "b"};
        QTest::newRow("mixed with empty line") << QStringLiteral("a\r\n\nb\n") << QStringList {"a", "", "b"};
        QTest::newRow("lone cr stays") << QStringLiteral("a\rb") << QStringList {"a\rb"};
        QTest::newRow("only a line end") << QStringLiteral("\r\n") << QStringList {""};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(kalvo::splitLines(text), lines);
    }

    void writesUtf8WithCrLfAndReadsItBack()
    {
        test::TestDir dir;
        const QString path = dir.filePath("x.txt");
        QVERIFY(writeTextLines(path, {"ä", "", "b"}).ok());
        QCOMPARE(dir.read("x.txt"), QByteArray("\xC3\xA4\r\n\r\nb\r\n"));
        const auto lines = readTextLines(path);
        QVERIFY(lines.ok());
        QCOMPARE(*lines, (QStringList {"ä", "", "b"}));
        // No second entry, such as a temporary file, may remain beside the written one.
        QCOMPARE(dir.entries(), QStringList {"x.txt"});
    }

    void readingAMissingFileIsAnError()
    {
        test::TestDir dir;
        const auto lines = readTextLines(dir.filePath("missing.txt"));
        QVERIFY(!lines.ok());
        QCOMPARE(lines.error().code, ErrorCode::PathAccess);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "test_text_codec.moc"
