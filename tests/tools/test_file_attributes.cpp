/*
 * Checks how a file's attribute word is read and changed. The word comes from three places on
 * disk: the write permission bits, a leading dot in the name, and text such as "0x22" in an
 * extended attribute. The table tests prepare one file and call getFileAttributes or
 * changeFileAttributes on it, while the later tests hand a FakeFileListRows to applyFileAttributes
 * and look at both the files and the rows. The small helpers go straight to the system calls, so
 * expected and actual values do not both come from the code being tested.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QTest>

#include "FakeFileListRows.h"
#include "file_stamps.h"
#include "support/TestDir.h"
#include "tools/file_attributes.h"

using namespace kalvo;

namespace {

constexpr const char* DosAttrib = "user.DOSATTRIB";
// Stands for "the file carries no DOSATTRIB" in the tables.
const QByteArray Absent = QByteArrayLiteral("<absent>");
// The start of Samba's binary form, which this program does not write.
const QByteArray SambaBinary = QByteArray("\x03\x00\x03\x00\x02\x00\x00\x00", 8);

constexpr AttributeMode Leave = AttributeMode::Leave;
constexpr AttributeMode Set = AttributeMode::Set;
constexpr AttributeMode Clear = AttributeMode::Clear;

// Returns the raw bytes with their exact length, so "0x20" with and without a trailing NUL compare
// as different. Any failure of getxattr reads as Absent. A value longer than the buffer would be
// such a failure too; the longest one used here has eight bytes.
QByteArray dosAttrib(const QString& path)
{
    char buffer[64];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), DosAttrib, buffer, sizeof buffer);
    return size < 0 ? Absent : QByteArray(buffer, int(size));
}

// Passes the size explicitly, so NULs inside or at the end of the value reach the disk. Absent
// writes nothing and removes nothing, so it only has its meaning on a newly created file.
bool setDosAttrib(const QString& path, const QByteArray& value)
{
    if (value == Absent)
        return true;
    return ::setxattr(QFile::encodeName(path).constData(), DosAttrib, value.constData(), value.size(), 0)
        == 0;
}

// Uses chmod because it sets the exact mode; the mode given when a file is created would be cut by
// the umask.
bool setPermissions(const QString& path, unsigned permissions)
{
    return ::chmod(QFile::encodeName(path).constData(), permissions) == 0;
}

} // namespace

// Needed for AttributeMode columns and QFETCH. It has to stand outside any namespace and before
// the tables that use the type.
Q_DECLARE_METATYPE(kalvo::AttributeMode)

class TestFileAttributes final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. A skip here skips the whole class, since a file system without
    // user attributes would fail nearly every test for a reason that has nothing to do with the
    // code. The probe uses a name of its own, not the one being tested.
    void initTestCase()
    {
        test::TestDir dir;
        const QString probe = dir.createFile("probe", "x");
        const QByteArray value("0x0");
        if (::setxattr(
                QFile::encodeName(probe).constData(), "user.kalvo-probe", value.constData(), value.size(), 0)
            != 0)
            QSKIP("The temporary folder's file system keeps no user extended attributes");
    }

    void readsTheAttributeWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("permissions");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<quint32>("word");
        QTest::newRow("plain file") << "a.txt" << 0644u << Absent << 0u;
        // Read-only means that no write bit is left at all. 0444 has none, while in the next row
        // the group's bit in 0464 is enough to make the file count as writable.
        QTest::newRow("read-only/no write bit") << "a.txt" << 0444u << Absent << FileAttribute::ReadOnly;
        QTest::newRow("read-only/group may write") << "a.txt" << 0464u << Absent << 0u;
        QTest::newRow("hidden/by name") << ".a" << 0644u << Absent << FileAttribute::Hidden;
        // 0x22 is 0x20 for archive plus 0x2 for hidden.
        QTest::newRow("stored/hidden and archive")
            << "a.txt" << 0644u << QByteArray("0x22") << (FileAttribute::Hidden | FileAttribute::Archive);
        // The length 5 takes in the literal's closing NUL, which the reader has to accept.
        QTest::newRow("stored/with its NUL")
            << "a.txt" << 0644u << QByteArray("0x20", 5) << FileAttribute::Archive;
        // The stored 0x1 is the read-only bit. The file has a write bit, so the permissions win
        // and the word is 0.
        QTest::newRow("stored/read-only bit follows the permissions")
            << "a.txt" << 0644u << QByteArray("0x1") << 0u;
        // A form that cannot be parsed is no error when reading; the word is the same as with
        // nothing stored.
        QTest::newRow("stored/foreign form is ignored") << "a.txt" << 0644u << SambaBinary << 0u;
    }
    void readsTheAttributeWord()
    {
        QFETCH(QString, name);
        QFETCH(unsigned, permissions);
        QFETCH(QByteArray, stored);
        QFETCH(quint32, word);
        test::TestDir dir;
        const QString path = dir.createFile(name, "x");
        // The attribute has to be written before the permissions are set: an ordinary user may not
        // write user attributes on a file that is already 0444.
        QVERIFY(setDosAttrib(path, stored));
        QVERIFY(setPermissions(path, permissions));
        QCOMPARE(getFileAttributes(path).value(), word);
    }

    // Each row gives the starting state, the three modes in the order read-only, hidden, archive,
    // and then the state expected on disk.
    void setsAndClearsAttributes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned>("permissions");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<AttributeMode>("readOnly");
        QTest::addColumn<AttributeMode>("hidden");
        QTest::addColumn<AttributeMode>("archive");
        QTest::addColumn<unsigned>("expectedPermissions");
        QTest::addColumn<QByteArray>("expectedStored");
        QTest::newRow("read-only/set") << "a" << 0644u << Absent << Set << Leave << Leave << 0444u << Absent;
        QTest::newRow("read-only/set takes every write bit")
            << "a" << 0666u << Absent << Set << Leave << Leave << 0444u << Absent;
        // Only the owner's write bit is added: 0440 becomes 0640, not 0660.
        QTest::newRow("read-only/clear gives the owner's back")
            << "a" << 0440u << Absent << Clear << Leave << Leave << 0640u << Absent;
        QTest::newRow("read-only/clear on a writable file")
            << "a" << 0664u << Absent << Clear << Leave << Leave << 0664u << Absent;
        // An ordinary name can only be hidden through the stored word, so the attribute is
        // created.
        QTest::newRow("hidden/set") << "a" << 0644u << Absent << Leave << Set << Leave << 0644u
                                    << QByteArray("0x2");
        // 0x26 without 0x2 leaves 0x24, which is system (0x4) and archive (0x20). Bits that were
        // not asked about must survive.
        QTest::newRow("hidden/clear keeps system and archive")
            << "a" << 0644u << QByteArray("0x26") << Leave << Clear << Leave << 0644u << QByteArray("0x24");
        // The dot already hides the file, so the request is met without creating an attribute.
        QTest::newRow("hidden/set on a dot name writes nothing")
            << ".a" << 0644u << Absent << Leave << Set << Leave << 0644u << Absent;
        // The attribute has to arrive although the file has no write bit, and the mode must be
        // 0444 again afterwards.
        QTest::newRow("archive/set on a read-only file")
            << "a" << 0444u << Absent << Leave << Leave << Set << 0444u << QByteArray("0x20");
        // Clearing the last bit leaves "0x0" and does not remove the attribute. The rewritten text
        // has no NUL.
        QTest::newRow("archive/clear with its NUL")
            << "a" << 0644u << QByteArray("0x20", 5) << Leave << Leave << Clear << 0644u << QByteArray("0x0");
        // The odd leading zero is the evidence here: a rewrite would give "0x20", so finding
        // "0x020" unchanged shows that nothing was written.
        QTest::newRow("archive/set when set writes nothing")
            << "a" << 0644u << QByteArray("0x020") << Leave << Leave << Set << 0644u << QByteArray("0x020");
        QTest::newRow("all/leave") << "a" << 0600u << QByteArray("0x2") << Leave << Leave << Leave << 0600u
                                   << QByteArray("0x2");
        // Read-only goes into the permissions alone, so the stored word is 0x2 and not 0x3.
        QTest::newRow("both/set read-only and hidden")
            << "a" << 0644u << Absent << Set << Set << Leave << 0444u << QByteArray("0x2");
        QTest::newRow("both/clear read-only and set archive")
            << "a" << 0444u << QByteArray("0x2") << Clear << Leave << Set << 0644u << QByteArray("0x22");
        // Changing read-only does not need the stored word, so a foreign form is no obstacle and
        // stays byte for byte.
        QTest::newRow("foreign form/read-only alone goes through")
            << "a" << 0644u << SambaBinary << Set << Leave << Leave << 0444u << SambaBinary;
    }
    void setsAndClearsAttributes()
    {
        QFETCH(QString, name);
        QFETCH(unsigned, permissions);
        QFETCH(QByteArray, stored);
        QFETCH(AttributeMode, readOnly);
        QFETCH(AttributeMode, hidden);
        QFETCH(AttributeMode, archive);
        QFETCH(unsigned, expectedPermissions);
        QFETCH(QByteArray, expectedStored);
        test::TestDir dir;
        const QString path = dir.createFile(name, "x");
        QVERIFY(setDosAttrib(path, stored));
        QVERIFY(setPermissions(path, permissions));
        const auto changed = changeFileAttributes(path, {readOnly, hidden, archive});
        QVERIFY2(changed.ok(), qPrintable(changed.error().message));
        QCOMPARE(test::permissions(path), expectedPermissions);
        QCOMPARE(dosAttrib(path), expectedStored);
    }

    // Either mode other than Leave needs the stored word. Clear counts as well, even though no
    // archive bit can be read from the foreign form.
    void leavesTheFileAloneWhenTheStoredFormIsForeign_data()
    {
        QTest::addColumn<AttributeMode>("hidden");
        QTest::addColumn<AttributeMode>("archive");
        QTest::newRow("hidden") << Set << Leave;
        QTest::newRow("archive") << Leave << Clear;
    }
    // The request also sets read-only and a modification time, both of which could be done by
    // themselves. None of it may happen, so the foreign form has to be noticed before the first
    // change to the file.
    void leavesTheFileAloneWhenTheStoredFormIsForeign()
    {
        QFETCH(AttributeMode, hidden);
        QFETCH(AttributeMode, archive);
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        // A known old stamp makes any change visible. Writing the extended attribute afterwards
        // does not move the modification time.
        QVERIFY(test::setStamps(path, 1000000000, 1000000000));
        QVERIFY(setDosAttrib(path, SambaBinary));
        test::FakeFileListRows rows;
        rows.addRow(path);
        const QList<Error> problems
            = applyFileAttributes(rows, {Set, hidden, archive}, {{}, {}, {DateValue(40000.5), {}}});
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().path, path);
        QCOMPARE(test::permissions(path), 0644u);
        QCOMPARE(dosAttrib(path), SambaBinary);
        QCOMPARE(test::modificationStamp(path), qint64(1000000000));
    }

    // The numbers are the scope values the rows object reports. The treated column holds the
    // one-letter names of the files that should change.
    void appliesToTheRowsOfTheScope_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("treated");
        QTest::newRow("every row") << 0 << "ab";
        QTest::newRow("selected rows") << 1 << "a";
        QTest::newRow("rows not selected") << 2 << "b";
    }
    void appliesToTheRowsOfTheScope()
    {
        QFETCH(int, scope);
        QFETCH(QString, treated);
        test::TestDir dir;
        test::FakeFileListRows rows;
        rows.scope = scope;
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
            const QString path = dir.createFile(name, "x");
            QVERIFY(test::setStamps(path, 1000000000, 1000000000));
            // Only "a" is added as selected, which is what separates scopes 1 and 2.
            rows.addRow(path, name == QLatin1String("a"));
        }
        const DateValue fixed = *DateValue::fromText(QStringLiteral("2012-12-12 12:12:12"));
        QVERIFY(applyFileAttributes(rows, {Set, Leave, Leave}, {{}, {}, {fixed, {}}}).isEmpty());

        // Rows count from 1.
        for (int row = 1; row <= 2; ++row) {
            const QString path = rows.rowKey(row);
            const bool inScope = treated.contains(QFileInfo(path).fileName());
            QCOMPARE(test::permissions(path), inScope ? 0444u : 0644u);
            // Compares two truths: outside the scope the stamp must be the old one, inside it must
            // differ. The check of the row's text below then pins the new time.
            QCOMPARE(test::modificationStamp(path) == 1000000000, !inScope);
            QCOMPARE(rows.row(row).modified,
                inScope ? QStringLiteral("2012-12-12 12:12:12") : QString::fromLatin1(UnreadFileTimeText));
        }
    }

    // The second row makes the file read-only in the same run, which must not block the archive
    // bit or the times.
    void readOnlyFilesGetNewTimesAndStayReadOnly_data()
    {
        QTest::addColumn<unsigned>("permissions");
        QTest::addColumn<AttributeMode>("readOnly");
        QTest::newRow("already read-only") << 0444u << Leave;
        QTest::newRow("made read-only in the same run") << 0644u << Set;
    }
    void readOnlyFilesGetNewTimesAndStayReadOnly()
    {
        QFETCH(unsigned, permissions);
        QFETCH(AttributeMode, readOnly);
        test::TestDir dir;
        const QString path = dir.createFile("a.txt", "x");
        QVERIFY(setPermissions(path, permissions));
        test::FakeFileListRows rows;
        rows.addRow(path);
        const DateValue fixed = *DateValue::fromText(QStringLiteral("2015-06-07 08:09:10"));
        // The second date is for the access time and the third for the modification time; the
        // first is left empty.
        QVERIFY(applyFileAttributes(rows, {readOnly, Leave, Set}, {{}, {fixed, {}}, {fixed, {}}}).isEmpty());
        QCOMPARE(test::permissions(path), 0444u);
        QCOMPARE(dosAttrib(path), QByteArray("0x20"));
        QCOMPARE(test::stampText(test::modificationStamp(path)), QString("2015-06-07 08:09:10"));
        QCOMPARE(test::stampText(test::accessStamp(path)), QString("2015-06-07 08:09:10"));
    }

    // Three rows fail for different reasons: a missing file, a named pipe, and a dot name that
    // clearing the hidden attribute cannot make visible. The good file comes last, so it is only
    // reached if the run goes on after each problem.
    void reportsFilesItCannotTreatAndGoesOn()
    {
        test::TestDir dir;
        test::FakeFileListRows rows;
        const QString pipe = dir.filePath("pipe");
        // Opening a pipe that has no partner at the other end can block, so this test would hang
        // if the code opened it like a regular file.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        rows.addRow(dir.filePath("gone.txt"));
        rows.addRow(pipe);
        rows.addRow(dir.createFile(".dotted", "x"));
        const QString good = dir.createFile("good.txt", "x");
        rows.addRow(good);

        const DateValue fixed = *DateValue::fromText(QStringLiteral("2016-01-01 00:00:00"));
        const QList<Error> problems = applyFileAttributes(rows, {Leave, Clear, Leave}, {{}, {}, {fixed, {}}});
        QStringList paths;
        for (const Error& problem : problems)
            paths << QFileInfo(problem.path).fileName();
        // Problems come in row order, one for each failed row. good.txt is not among them:
        // clearing hidden on a file that is not hidden succeeds.
        QCOMPARE(paths, QStringList({"gone.txt", "pipe", ".dotted"}));
        QCOMPARE(rows.row(1).modified, QString::fromLatin1(UnreadFileTimeText));
        QCOMPARE(rows.row(2).modified, QString::fromLatin1(UnreadFileTimeText));
        // A name that keeps a file hidden does not keep its times from changing.
        QCOMPARE(rows.row(3).modified, QString("2016-01-01 00:00:00"));
        QCOMPARE(rows.row(4).modified, QString("2016-01-01 00:00:00"));
        QCOMPARE(test::permissions(pipe), 0600u);
    }
};

// Runs with a core application only, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFileAttributes)
#include "test_file_attributes.moc"
