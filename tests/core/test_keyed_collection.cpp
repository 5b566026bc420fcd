/*
 * Exercises a collection that holds string items in order under keys compared without case,
 * through free helper functions and the collection's own methods. Building from a "|" list,
 * setting, reading, removing and copying are checked mostly by comparing whole lists, so a change
 * in order or in the stored spelling of a key shows up too. Each test makes its own collection,
 * and no state passes between tests. Qt Test runs a slot ending in _data first, then its namesake
 * once per row.
 */
#include <QTest>

#include "core/KeyedCollection.h"
#include "core/collection_helpers.h"
#include "support/TableRow.h"

using namespace kalvo;

class TestKeyedCollection final : public QObject {
    Q_OBJECT

private slots:
    void buildsFromAListKeepingTheLastOfTwins()
    {
        KeyedCollection collection;
        setCollectionItem(collection, QStringLiteral("old"), QStringLiteral("gone"));
        // The list replaces the former content, so "old" goes. "X" equals "x" without case, and
        // the later twin wins: the first place is given up and "y", "X" remain.
        collectionFromList(collection, QStringLiteral("x|y|X"));
        QCOMPARE(collection.keys(), QStringList({"y", "X"}));
        QCOMPARE(collection.items(), QStringList({"y", "X"}));
        QVERIFY(!collectionKeyExists(collection, QStringLiteral("old")));

        // A null string leaves no items at all, not a single empty one.
        collectionFromList(collection, QString());
        QVERIFY(collection.isEmpty());
        collectionFromList(collection, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(collection.items(), QStringList({"dd.mm.yyyy"}));
    }

    void settingAnExistingKeyMovesItToTheEnd()
    {
        KeyedCollection collection;
        setCollectionItem(collection, QStringLiteral("Abc"), QStringLiteral("first"));
        setCollectionItem(collection, QStringLiteral("mid"), QStringLiteral("second"));
        // "aBC" hits the entry stored as "Abc". The count stays 2, and position, spelling and item
        // all come from the latest call.
        setCollectionItem(collection, QStringLiteral("aBC"), QStringLiteral("third"));
        QCOMPARE(collection.count(), 2);
        QCOMPARE(collection.keys(), QStringList({"mid", "aBC"}));
        QCOMPARE(collection.items(), QStringList({"second", "third"}));
        QCOMPARE(getCollectionItem(collection, QStringLiteral("ABC")), QStringLiteral("third"));
    }

    void comparesKeysWithoutRegardToCase()
    {
        KeyedCollection collection;
        setCollectionItem(collection, QStringLiteral("Ärger"), QStringLiteral("1"));
        QVERIFY(collectionKeyExists(collection, QStringLiteral("äRGER")));
        QVERIFY(!collectionKeyExists(collection, QStringLiteral("Arger")));
        QVERIFY(!collectionKeyExists(collection, QString()));
        // Simple case mapping: "ß" is not "SS", so these stay two keys.
        setCollectionItem(collection, QStringLiteral("Straße"), QStringLiteral("2"));
        setCollectionItem(collection, QStringLiteral("STRASSE"), QStringLiteral("3"));
        QCOMPARE(collection.count(), 3);
        // Must remove "STRASSE" and leave "Straße", which a full case folding would treat as the
        // same key.
        QVERIFY(collection.remove(QStringLiteral("straSSe")));
        QCOMPARE(collection.keys(), QStringList({"Ärger", "Straße"}));
    }

    void readsItemsFromAStartPosition_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("expected");

        // Positions count from 1: start 3 in "abcdef" gives "cdef". A start below 1 reads the
        // whole item, one past the end reads nothing.
        test::addRow("whole item", "k", 1, "abcdef");
        test::addRow("from third", "k", 3, "cdef");
        test::addRow("last character", "k", 6, "f");
        test::addRow("behind the item", "k", 7, "");
        test::addRow("start zero", "k", 0, "abcdef");
        test::addRow("start negative", "k", -4, "abcdef");
        test::addRow("missing key", "none", 1, "");
    }

    void readsItemsFromAStartPosition()
    {
        QFETCH(QString, key);
        QFETCH(int, start);
        QFETCH(QString, expected);
        KeyedCollection collection;
        // Stored under "K" but read with "k", so the rows that find the item depend on the
        // caseless lookup as well.
        setCollectionItem(collection, QStringLiteral("K"), QStringLiteral("abcdef"));
        QCOMPARE(getCollectionItem(collection, key, start), expected);
    }

    void copiesAreIndependent()
    {
        KeyedCollection original;
        collectionFromList(original, QStringLiteral("a|b"));
        KeyedCollection copy = original;
        // Replaces "a" in the copy through the caseless key. With "b" removed too, the original
        // would show either change if the two shared data.
        setCollectionItem(copy, QStringLiteral("A"), QStringLiteral("changed"));
        QVERIFY(copy.remove(QStringLiteral("b")));
        QCOMPARE(original.items(), QStringList({"a", "b"}));
        QCOMPARE(copy.items(), QStringList({"changed"}));
    }
};

QTEST_GUILESS_MAIN(TestKeyedCollection)
#include "test_keyed_collection.moc"
