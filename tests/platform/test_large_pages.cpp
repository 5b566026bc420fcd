#include <cstdint>
#include <cstring>

#include <QTest>

#include "platform/large_pages.h"

using namespace kalvo;

class TestLargePages final : public QObject {
    Q_OBJECT

private slots:
    // A block of a large page or more begins on a large page's border, or the system could
    // not map it in large pages; every byte of any block can be written and read back.
    void givesWholeWritableBlocks_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("small, from the heap") << qsizetype(1000);
        QTest::newRow("one large page") << qsizetype(2 * 1024 * 1024);
        QTest::newRow("a byte past two and a half") << qsizetype(5 * 1024 * 1024 + 1);
    }
    void givesWholeWritableBlocks()
    {
        QFETCH(qsizetype, bytes);
        const auto size = static_cast<std::size_t>(bytes);
        auto* block = static_cast<unsigned char*>(allocateLargeBlock(size));
        QVERIFY(block);
        if (size >= 2 * 1024 * 1024)
            QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % (2 * 1024 * 1024), std::uintptr_t(0));
        for (std::size_t i = 0; i < size; ++i)
            block[i] = static_cast<unsigned char>(i % 251);
        bool same = true;
        for (std::size_t i = 0; i < size; ++i)
            same = same && block[i] == static_cast<unsigned char>(i % 251);
        QVERIFY(same);
        freeLargeBlock(block, size);
    }
};

QTEST_GUILESS_MAIN(TestLargePages)
#include "test_large_pages.moc"
