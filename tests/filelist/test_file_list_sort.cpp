#include <time.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>

#include "core/text_helpers.h"
#include "filelist/FileListStore.h"
#include "filelist/detail/plain_collation.h"

using namespace kalvo;

namespace {

// The collator of the list, which compares texts without regard to case.
QCollator listCollator(const FileListStore& store)
{
    QCollator collator(store.numberLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The text a column sorts by as the list control compares it: the natural key of the shown
// text, the size as 19 digits.
QString sortText(const FileListStore& store, int index, int subItem, KeyOrder order)
{
    if (subItem == SubItem::Size)
        return QString::number(store.row(index).size()).rightJustified(19, u'0');
    return getNaturalSortKey(store.text(index, subItem), order);
}

// The order of the plain, slow comparison: each pair of rows compared through the collator's
// keys of their case-folded texts, then (for a refresh) of their folders, equal rows kept in
// their order.
QStringList plainOrder(const FileListStore& store, int subItem, SortOrder direction, bool byFolder)
{
    const QCollator collator = listCollator(store);
    const KeyOrder order = keyOrderOf(collator);
    struct Plain {
        QCollatorSortKey text;
        QCollatorSortKey folder;
        QString key;
    };
    std::vector<Plain> rows;
    for (int i = 0; i < store.rowCount(); ++i)
        rows.push_back({collator.sortKey(sortText(store, i, subItem, order).toCaseFolded()),
            collator.sortKey(store.row(i).folder().toCaseFolded()), store.row(i).key()});
    const auto compare = [&](const Plain& a, const Plain& b) {
        const int byText = a.text.compare(b.text);
        return byText != 0 || !byFolder ? byText : a.folder.compare(b.folder);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Plain& a, const Plain& b) {
        return direction == SortOrder::Ascending ? compare(a, b) < 0 : compare(b, a) < 0;
    });
    QStringList keys;
    for (const Plain& row : rows)
        keys.push_back(row.key);
    return keys;
}

QStringList keys(const FileListStore& store)
{
    QStringList result;
    for (int i = 0; i < store.rowCount(); ++i)
        result.push_back(store.row(i).key());
    return result;
}

// Local stamps of moments around the end of summer time in Berlin: 02:30 shows twice.
QList<LocalStamp> stampsAcrossTheEndOfSummerTime()
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QList<LocalStamp> stamps;
    for (const std::int64_t seconds : {1729987200, 1729989000, 1729990800, 1729992600, 1729994400})
        stamps.push_back(localStampFromEpoch(seconds));
    qputenv("TZ", zone);
    ::tzset();
    return stamps;
}

const QStringList AwkwardNames {"a", "A", "ä", "Ä", "a1", "a01", "a001", "a10", "a9", "A9b", "file-1",
    "file_1", "file 1", "file.1", "straße", "STRASSE", "ß", "é", "e", "E", "Z", "zz", "Ω", "ω",
    "x1234567890123456789", "x99999999999999999", "x100000000000000", "x0", "😀", "", ". hidden", "~tilde",
    "0", "00", "10", "2", "IMG_0001.JPG", "img_0001.jpg", "img_0001.jpeg", "Übung", "Ubahn"};

// Names of printable ASCII alone, which the list orders without the collator where it can:
// every punctuation mark, case variants, digit runs, and pairs some languages treat as one
// letter ("aa" after "z" in Danish, "ch" after "h" in Czech).
const QStringList PlainNames {"a", "A", "a1", "a01", "a10", "a9", "A9b", "file-1", "file_1", "file 1",
    "file.1", "Z", "zz", "x1234567890123456789", "x0", "", ". hidden", "~tilde", "0", "00", "10", "2",
    "IMG_0001.JPG", "img_0001.jpeg", "aa", "Aa", "ab", "az", "ch", "Ch", "cz", "h", "hz", "i", "!", "\"", "#",
    "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", ":", ";", "<", "=", ">", "?", "@", "[", "\\",
    "]", "^", "_", "`", "{", "|", "}", "~", " ", "a b", "a-b", "a_b", "a.b", "ab.", "a~"};

const QStringList AwkwardFolders {"/x/", "/X/", "/y/", "/ä/", "/a/", "/x/"};

const QList<std::int64_t> AwkwardSizes {0, 1, 999, 1000, 999999999999, 1000000000000, 1000000000001,
    5000000000000000, std::numeric_limits<std::int64_t>::max(), 1, 0, 4096};

void fillAwkwardRows(FileListStore& store, int count, quint32 seed, const QStringList& names = AwkwardNames)
{
    QRandomGenerator random(seed);
    QList<LocalStamp> stamps = stampsAcrossTheEndOfSummerTime();
    stamps += {UnreadableStamp, 19800101000001, -1, 100000000000000, 99991231235959, 20240102030405};
    const auto pick = [&random](const auto& list) { return list[random.bounded(int(list.size()))]; };
    for (int i = 0; i < count; ++i) {
        const QString folder = pick(AwkwardFolders);
        const QString name = pick(names) + (i < names.size() ? QString() : pick(names));
        FileFacts facts;
        facts.size = pick(AwkwardSizes);
        facts.created = pick(stamps);
        facts.modified = pick(stamps);
        FileRow row(folder + name + u'#' + QString::number(i), folder, name, facts);
        row.setNewName(pick(names) + pick(names));
        row.setExifDate(random.bounded(4) == 0 ? QString() : pick(names));
        QVERIFY(store.appendRow(std::move(row)));
    }
}

void checkSortKeyCells(const FileListStore& store, int subItem)
{
    const KeyOrder order = keyOrderOf(listCollator(store));
    for (int i = 0; i < store.rowCount(); ++i)
        QCOMPARE(store.row(i).sortKeyText(), sortText(store, i, subItem, order));
}

} // namespace

class TestFileListSort final : public QObject {
    Q_OBJECT

private slots:
    // Every column both ways, by a click (no folder tie-break) and by a refresh, in three
    // collations, against the plain comparison; then again after every new name changed.
    void sortsAsThePlainComparison_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("negativeSize");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QStringList>("names");
        const QList<int> everyColumn {2, 3, 4, 5, 6, 7, 8};
        const QList<int> texts {2, 3, 4, 7};
        for (const auto& [name, locale] : {std::pair {"C", QLocale::c()},
                 std::pair {"English", QLocale(QLocale::English, QLocale::UnitedStates)},
                 std::pair {"German", QLocale(QLocale::German, QLocale::Germany)}}) {
            QTest::addRow("%s/few rows", name) << locale << 300 << false << everyColumn << AwkwardNames;
            QTest::addRow("%s/a negative size", name) << locale << 300 << true << everyColumn << AwkwardNames;
            QTest::addRow("%s/plain names", name) << locale << 600 << false << texts << PlainNames;
        }
        // Languages whose order of plain text is not one character after another.
        for (const auto& [name, locale] : {std::pair {"Danish", QLocale(QLocale::Danish, QLocale::Denmark)},
                 std::pair {"Czech", QLocale(QLocale::Czech, QLocale::CzechRepublic)}})
            QTest::addRow("%s/plain names", name) << locale << 600 << false << texts << PlainNames;
        // Enough rows that the keys of names are made on several threads.
        QTest::addRow("German/many rows") << QLocale(QLocale::German, QLocale::Germany) << 9000 << false
                                          << QList<int> {3, 4} << AwkwardNames;
        QTest::addRow("English/many plain rows") << QLocale(QLocale::English, QLocale::UnitedStates) << 40000
                                                 << false << QList<int> {3, 4} << PlainNames;
    }
    void sortsAsThePlainComparison()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, count);
        QFETCH(bool, negativeSize);
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, names);
        FileListStore store;
        store.setNumberLocale(locale);
        fillAwkwardRows(store, count, 7, names);
        if (negativeSize) {
            store.updateRow(5, [](FileRow& row) { row.setSize(-12); });
            store.updateRow(9, [](FileRow& row) { row.setSize(-15); });
        }
        for (const int column : columns) {
            const int subItem = column - 1;
            for (const SortOrder direction : {SortOrder::Ascending, SortOrder::Descending}) {
                store.setSortOrder(direction);
                QStringList expected = plainOrder(store, subItem, direction, false);
                QVERIFY(store.sortList(column));
                QCOMPARE(keys(store), expected);
                checkSortKeyCells(store, subItem);

                store.updateRows([](FileRow& row) { row.setNewName(row.newName().toUpper() + u'7'); });
                expected = plainOrder(store, subItem, direction, true);
                store.restoreSortOrder();
                QCOMPARE(keys(store), expected);
                checkSortKeyCells(store, subItem);
            }
        }
    }

    // A list of plain names orders without the collator until a name comes that only the
    // collator can place, and again once it is gone; each way the order is the collator's.
    void aNameOnlyTheCollatorPlacesJoinsAndLeavesASortedList()
    {
        FileListStore store;
        store.setNumberLocale(QLocale(QLocale::German, QLocale::Germany));
        fillAwkwardRows(store, 400, 5, PlainNames);
        const auto check = [&store] {
            const QStringList expected = plainOrder(store, SubItem::NewName, SortOrder::Ascending, true);
            store.restoreSortOrder();
            QCOMPARE(keys(store), expected);
            checkSortKeyCells(store, SubItem::NewName);
        };
        QVERIFY(store.sortList(SubItem::NewName + 1));
        const QString key = store.row(200).key();
        for (const QString& name :
            {QStringLiteral("Übung"), QStringLiteral("ubung"), QStringLiteral("aß"), QStringLiteral("ass")}) {
            store.updateRow(store.indexOf(key), [&](FileRow& row) { row.setNewName(name); });
            check();
        }
        store.updateRows([](FileRow& row) { row.setNewName(row.newName() + u'9'); });
        check();
    }

    // The order of short plain texts decides whether a collator orders plain text one
    // character after another; where it does, every pair of texts orders by their keys as
    // the collator orders them, and where it does not there is no plain collation.
    void plainKeysOrderAsTheCollator_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("plain");
        QTest::addRow("C") << QLocale::c() << true;
        QTest::addRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
        QTest::addRow("German") << QLocale(QLocale::German, QLocale::Germany) << true;
        QTest::addRow("Danish") << QLocale(QLocale::Danish, QLocale::Denmark) << false;
        QTest::addRow("Czech") << QLocale(QLocale::Czech, QLocale::CzechRepublic) << false;
    }
    void plainKeysOrderAsTheCollator()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, plain);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const std::optional<PlainCollation> collation = PlainCollation::of(collator);
        QCOMPARE(collation.has_value(), plain);
        if (!collation)
            return;
        QStringList texts = PlainNames;
        for (const QString& name : PlainNames)
            texts.push_back(getNaturalSortKey(name + u'7' + name, keyOrderOf(collator)));
        std::vector<QCollatorSortKey> collated;
        std::vector<QByteArray> plainKeys(static_cast<std::size_t>(texts.size()));
        for (qsizetype k = 0; k < texts.size(); ++k) {
            collated.push_back(collator.sortKey(texts[k].toCaseFolded()));
            collation->makeKey(texts[k], plainKeys[static_cast<std::size_t>(k)]);
        }
        for (std::size_t a = 0; a < plainKeys.size(); ++a) {
            for (std::size_t b = 0; b < plainKeys.size(); ++b) {
                const int expected = collated[a].compare(collated[b]);
                const int actual = PlainCollation::compare(plainKeys[a], plainKeys[b]);
                QVERIFY2((expected > 0) == (actual > 0) && (expected < 0) == (actual < 0),
                    qPrintable(texts[qsizetype(a)] + QStringLiteral(" | ") + texts[qsizetype(b)]));
            }
        }
    }

    // Photo and message names carry stamps of 17 to 20 digits. Each way the list orders names
    // (a sort by the name column both ways, a folder's names as they are added, and those a
    // reading thread sorts) puts a longer number after every shorter one, in every collation,
    // for plain names and for names only the collator can place.
    void longNumbersSortAfterShorterOnes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("initial");
        for (const auto& [name, locale] : {std::pair {"C", QLocale::c()},
                 std::pair {"English", QLocale(QLocale::English, QLocale::UnitedStates)},
                 std::pair {"German", QLocale(QLocale::German, QLocale::Germany)},
                 std::pair {"Danish", QLocale(QLocale::Danish, QLocale::Denmark)}}) {
            QTest::addRow("%s/plain", name) << locale << QStringLiteral("n");
            QTest::addRow("%s/accented", name) << locale << QStringLiteral("ñ");
        }
    }
    void longNumbersSortAfterShorterOnes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, initial);
        const QStringList numbers {"5", "0000000000000000000006", "999999999999999", "999999999999999z",
            "00001000000000000000", "999999999999999999", "9223372036854775807", "99999999999999999999",
            "100000000000000000000", QStringLiteral("1234567890").repeated(4), "a"};
        QStringList expected;
        for (const QString& number : numbers)
            expected.push_back(initial + number + QStringLiteral(".txt"));
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        FileListStore store;
        store.setNumberLocale(locale);

        QStringList added = reversed;
        store.sortNames(added);
        QCOMPARE(added, expected);
        const std::optional<PlainCollation> plain = store.plainNameCollation();
        QStringList read = reversed;
        if (plain && plain->sortNames(read))
            QCOMPARE(read, expected);
        else
            QVERIFY(!plain || initial != u"n");

        for (const QString& name : std::as_const(reversed))
            QVERIFY(store.appendRow(FileRow(u"/f/"_qs + name, u"/f/"_qs, name, FileFacts {})));
        for (const SortOrder direction : {SortOrder::Ascending, SortOrder::Descending}) {
            store.setSortOrder(direction);
            QVERIFY(store.sortList(SubItem::CurrentName + 1));
            QStringList shown;
            for (int i = 0; i < store.rowCount(); ++i)
                shown.push_back(store.row(i).currentName());
            QCOMPARE(shown, direction == SortOrder::Ascending ? expected : reversed);
        }
    }

    // A sort by time or size must see a changed number on the next refresh, and its
    // sort-key cell must follow.
    void aRefreshSeesChangedTimesAndSizes()
    {
        FileListStore store;
        fillAwkwardRows(store, 200, 11);
        for (const int subItem : {SubItem::Created, SubItem::Modified, SubItem::Size}) {
            QVERIFY(store.sortList(subItem + 1));
            store.updateRows([](FileRow& row) {
                row.setSize(row.size() / 3);
                row.setModified(row.modified() + 1);
                row.setCreated(row.created() % 2 == 0 ? UnreadableStamp : row.created());
            });
            const QStringList expected = plainOrder(store, subItem, SortOrder::Ascending, true);
            store.restoreSortOrder();
            QCOMPARE(keys(store), expected);
            checkSortKeyCells(store, subItem);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileListSort)
#include "test_file_list_sort.moc"
