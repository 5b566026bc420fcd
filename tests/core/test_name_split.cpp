/*
 * Checks that the separate getters for name and extension and the combined split cut a file name
 * at the same place, its last dot. The extension carries its dot unless the caller asks for it
 * without.
 */
#include <QTest>

#include "core/name_split.h"
#include "support/TableRow.h"

using namespace kalvo;

class TestNameSplit final : public QObject {
    Q_OBJECT

private slots:
    void splitsAtTheLastDot_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");

        test::addRow("two dots", "archive.tar.gz", "archive.tar", ".gz");
        test::addRow("no dot", "README", "README", "");
        test::addRow("ends in a dot", "name.", "name", ".");
        test::addRow("only leading dot", ".profile", "", ".profile");
        test::addRow("two dots in a row", "a..b", "a.", ".b");
        // Folder separators mean nothing to the split, so a dot in a folder name cuts there.
        // Callers with a path get a wrong-looking extension such as ".b/file".
        test::addRow("dot in folder part", "/home/a.b/file", "/home/a", ".b/file");
        test::addRow("empty", "", "", "");
    }

    void splitsAtTheLastDot()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, name);
        QFETCH(QString, extension);

        QCOMPARE(getNameWithoutExt(fullName), name);
        QCOMPARE(getExtension(fullName, WithDot::Yes), extension);
        // Dropping the first character turns ".gz" into "gz" and "." into an empty text; an empty
        // extension stays empty.
        QCOMPARE(getExtension(fullName, WithDot::No), extension.mid(1));

        // Filled beforehand, so a part that comes out empty must still be written over.
        QString splitName = QStringLiteral("old");
        QString splitExtension = QStringLiteral("old");
        splitNameExt(fullName, splitName, splitExtension);
        QCOMPARE(splitName, name);
        QCOMPARE(splitExtension, extension);
    }

    void splitsIntoTheTextItReads()
    {
        QString text = QStringLiteral("photo.jpg");
        QString extension;
        // The input is also the output for the name. Writing "photo" before the extension has been
        // read would lose ".jpg".
        splitNameExt(text, text, extension);
        QCOMPARE(text, QStringLiteral("photo"));
        QCOMPARE(extension, QStringLiteral(".jpg"));
    }
};

QTEST_GUILESS_MAIN(TestNameSplit)
#include "test_name_split.moc"
