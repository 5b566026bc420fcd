// The hash index against QHash as a model, over random additions, lookups and removals with
// hashes that collide on purpose and probes that wrap around the end of the table.
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

#include "core/HashSlots.h"

using namespace kalvo;

namespace {

// Keys are numbers kept outside the index, as rows keep their names; the index holds each
// key's number and asks the key list whether it is the one looked for.
struct Fixture final {
    explicit Fixture(std::size_t (*hashOf)(int))
        : hash(hashOf)
    { }

    std::size_t (*hash)(int);
    HashSlots<int, -1> index;
    QHash<int, bool> model;

    auto matches(int key) const
    {
        return [key](int stored) { return stored == key; };
    }
    void check(int key) const
    {
        const int found = index.find(hash(key), matches(key));
        QCOMPARE(found, model.contains(key) ? key : -1);
    }
};

std::size_t fewHashes(int key)
{
    // Eight hashes for 300 keys: long runs of equal hashes that cross the table's end.
    return std::size_t(key % 8) * 0x9E3779B97F4A7C15ull + 15;
}

std::size_t spreadHashes(int key)
{
    return qHash(key, 7);
}

} // namespace

class TestHashSlots final : public QObject {
    Q_OBJECT

private slots:
    void agreesWithAPlainTableOverRandomChanges_data()
    {
        QTest::addColumn<int>("spread");
        QTest::newRow("colliding hashes") << 0;
        QTest::newRow("spread hashes") << 1;
    }

    void agreesWithAPlainTableOverRandomChanges()
    {
        QFETCH(int, spread);
        Fixture fixture(spread ? spreadHashes : fewHashes);
        QRandomGenerator random(11);
        for (int step = 0; step < 20000; ++step) {
            const int key = int(random.bounded(300));
            const std::size_t hash = fixture.hash(key);
            switch (random.bounded(3)) {
            case 0: {
                bool added = false;
                const int stored = fixture.index.findOrAdd(hash, fixture.matches(key), key, added);
                QCOMPARE(added, !fixture.model.contains(key));
                QCOMPARE(stored, key);
                fixture.model.insert(key, true);
                break;
            }
            case 1:
                QCOMPARE(fixture.index.remove(hash, fixture.matches(key)), fixture.model.remove(key));
                break;
            default:
                fixture.check(key);
            }
            QCOMPARE(fixture.index.size(), std::size_t(fixture.model.size()));
        }
        for (int key = 0; key < 300; ++key)
            fixture.check(key);
    }

    void keepsEntriesThroughGrowthAndChangesInPlace()
    {
        Fixture fixture(fewHashes);
        fixture.index.reserve(4);
        for (int key = 0; key < 1000; ++key) {
            bool added = false;
            fixture.index.findOrAdd(fixture.hash(key), fixture.matches(key), key, added);
            fixture.model.insert(key, true);
        }
        for (int key = 0; key < 1000; ++key)
            fixture.check(key);
        int* found = fixture.index.lookup(fixture.hash(500), fixture.matches(500));
        QVERIFY(found && *found == 500);
        QVERIFY(!fixture.index.lookup(fixture.hash(1000), fixture.matches(1000)));
        fixture.index.clear();
        QVERIFY(fixture.index.isEmpty());
        QCOMPARE(fixture.index.find(fixture.hash(3), fixture.matches(3)), -1);
    }

    // Past 2 MiB the slots lie in a block mapped on its own; growing moves every entry into
    // the next one and gives the last back.
    void keepsEntriesInATableOfLargePages()
    {
        Fixture fixture([](int key) -> std::size_t { return std::size_t(key) * 0x9E3779B97F4A7C15ull; });
        constexpr int Keys = 300000;
        for (int key = 0; key < Keys; ++key) {
            bool added = false;
            fixture.index.findOrAdd(fixture.hash(key), fixture.matches(key), key, added);
            QVERIFY(added);
        }
        for (int key = 0; key < Keys; key += 2)
            QVERIFY(fixture.index.remove(fixture.hash(key), fixture.matches(key)));
        QCOMPARE(fixture.index.size(), std::size_t(Keys / 2));
        for (int key = 0; key < Keys; ++key)
            QCOMPARE(fixture.index.find(fixture.hash(key), fixture.matches(key)), key % 2 ? key : -1);
    }
};

QTEST_GUILESS_MAIN(TestHashSlots)
#include "test_hash_slots.moc"
