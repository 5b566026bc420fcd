/*
 * Checks the list from genreNames() by exact names at chosen numbers, by its length and by the
 * absence of repeated names, once for each row of the _data function.
 */
#include <QTest>

#include "app/startup_tables.h"

using namespace kalvo;

class TestStartupTables final : public QObject {
    Q_OBJECT

private slots:
    void genreNamesHaveTheirNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Blues";
        QTest::newRow("14") << 14 << "R&B";
        QTest::newRow("29") << 29 << "Jazz+Funk";
        QTest::newRow("40") << 40 << "Alt. Rock";
        QTest::newRow("62") << 62 << "Pop/Funk";
        QTest::newRow("67") << 67 << "Psychadelic";
        QTest::newRow("78") << 78 << "Rock & Roll";
        QTest::newRow("79") << 79 << "Hard Rock";
        QTest::newRow("80") << 80 << "Folk";
        QTest::newRow("123") << 123 << "A capella";
        QTest::newRow("127") << 127 << "Drum & Bass";
        QTest::newRow("140") << 140 << "Contemporary C";
        QTest::newRow("147") << 147 << "SynthPop";
        QTest::newRow("148") << 148 << "Unknown";
    }

    void genreNamesHaveTheirNumbers()
    {
        QFETCH(int, number);
        QStringList names = genreNames();
        // Comes before the lookup because a failed QCOMPARE leaves the function, so names[148] is
        // read only from a list of 149 entries.
        QCOMPARE(names.size(), 149);
        QTEST(names[number], "name");
        // removeDuplicates() returns the number of entries it removed, so 0 means that all names
        // differ.
        QCOMPARE(names.removeDuplicates(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStartupTables)
#include "test_startup_tables.moc"
