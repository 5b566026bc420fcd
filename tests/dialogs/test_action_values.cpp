/*
 * Checks the functions that turn raw dialog input into values: character sets for a chosen class,
 * placeholder entries read from a language file, whole numbers from text boxes and start values
 * converted to decimal text. Most tests are tables filled through addRow and read back with
 * QFETCH. The field list test works on the shared application state and the ini cache, so it
 * resets both before it names its own temporary file.
 */
#include <QTest>

#include "app/AppState.h"
#include "dialogs/action_values.h"
#include "platform/ini_file.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;

// The values the replace, insert, numbering and shorten dialogs make of their controls.
class TestActionValues final : public QObject {
    Q_OBJECT

private slots:
    void classSetsFollowWindows1252_data()
    {
        QTest::addColumn<int>("cls");
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("inSet");
        addRow("letters/umlaut", 1, QString("ö"), true);
        // The same character must turn up in class 3 below: an accented letter counts as "other",
        // not as a letter.
        addRow("letters/accented is not a letter", 1, QString("é"), false);
        addRow("digits/digit", 2, QString("7"), true);
        addRow("other/ampersand", 3, QString("&"), true);
        addRow("other/accented letter", 3, QString("é"), true);
        // The euro sign is byte 0x80 in Windows-1252 but U+20AC in Unicode, so a set made by
        // counting Unicode values up to 255 would miss it.
        addRow("other/euro sign from 0x80", 3, QString("€"), true);
        addRow("other/blank is in no class", 3, QString(" "), false);
        addRow("other/letter of the fixed set", 3, QString("ß"), false);
        addRow("other/beyond Windows-1252", 3, QString("ł"), false);
        // The emoji takes two UTF-16 units; left(1) keeps the first, a lone surrogate.
        addRow("other/emoji", 3, QString("\U0001F600").left(1), false);
    }
    void classSetsFollowWindows1252()
    {
        QFETCH(int, cls);
        QFETCH(QString, character);
        QFETCH(bool, inSet);
        QCOMPARE(replaceClassSet(static_cast<ReplaceClass>(cls)).contains(character), inSet);
    }

    void exceptionsLeaveTheSetExactly()
    {
        // The 1 and the 9 go, the x is not in the set and has no effect, and the remaining digits
        // keep their order.
        QCOMPARE(withoutExceptions(replaceClassSet(ReplaceClass::Digits), "19x"), QString("02345678"));
        const QString letters = withoutExceptions(replaceClassSet(ReplaceClass::Letters), "xX");
        QVERIFY(!letters.contains('x') && !letters.contains('X') && letters.contains('y'));
        QCOMPARE(replaceClassSet(ReplaceClass(7)), QString());
    }

    void fieldListsSkipGapsAndMalformedEntries()
    {
        test::TestDir dir;
        resetAppState();
        clearIniCache();
        // Key 2 has no bar, key 3 is blank and key 4 is absent, yet key 5 must still be found:
        // reading does not stop at a gap.
        appState().strLngFile = dir.createFile("t.lng",
            "[ComboBoxes]\r\ncmbExif-1=<EXIF_Make>|Maker\r\ncmbExif-2=no bar here\r\ncmbExif-3=   \r\n"
            "cmbExif-5=<EXIF_Model>|Model|extra\r\n");
        const QList<FieldEntry> entries = readFieldList("cmbExif-");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].placeholder, QString("<EXIF_Make>"));
        // Only the first bar separates the placeholder from the description; later bars belong to
        // the description.
        QCOMPARE(entries[1].description, QString("Model|extra"));
        QVERIFY(readFieldList("cmbMP3Tag-").isEmpty());
    }

    void numberBoxesReadWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        addRow("empty counts as 1", QString(""), 1, true);
        addRow("lone minus counts as 1", QString("-"), 1, true);
        addRow("negative", QString("-12"), -12, true);
        addRow("leading zeros", QString("007"), 7, true);
        addRow("program-set eight digits", QString("16777215"), 16777215, true);
        addRow("pasted letters", QString("12a"), 0, false);
        addRow("plus sign", QString("+5"), 0, false);
        // This is 2 to the power of 32. It has to be refused, not wrapped round to 0; the 0 in the
        // refused rows is a filler that is not compared.
        addRow("beyond 32 bits", QString("4294967296"), 0, false);
    }
    void numberBoxesReadWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, valid);
        const std::optional<std::int32_t> read = startOrStepValue(text);
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, value);
    }

    void startValuesConvertByPlaceInTheLetterSet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("charSet");
        QTest::addColumn<QString>("expected");
        // The minus sits at index 0, so a letter's index is its value: A is 1 and Z is 26. "AA" is
        // therefore 1 * 26 + 1 = 27.
        const QString az = "-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        addRow("letters/AA", QString("AA"), 2, az, QString("27"));
        addRow("letters/negative", QString("-E"), 2, az, QString("-5"));
        // This set has only 25 letters, but a place still counts 26: 1 * 26 + 2 = 28.
        addRow("letters/other set", QString("ÄB"), 2, QString("-ÄBCDEFGHIJKLMNOPQRSTUVWXY"), QString("28"));
        addRow("letters/outside the set", QString("A1"), 2, az, QString());
        // A lone minus gives no start value here, although startOrStepValue reads it as 1.
        addRow("letters/lone minus", QString("-"), 3, az.toLower(), QString());
        addRow("hexadecimal", QString("ff"), 1, QString(), QString("255"));
        addRow("decimal", QString("-5"), 0, QString(), QString("-5"));
    }
    void startValuesConvertByPlaceInTheLetterSet()
    {
        QFETCH(QString, text);
        QFETCH(int, system);
        QFETCH(QString, charSet);
        QFETCH(QString, expected);
        QCOMPARE(startValueText(text, system, charSet), expected);
    }
};

QTEST_GUILESS_MAIN(TestActionValues)
#include "test_action_values.moc"
