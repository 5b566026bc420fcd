#include <linux/io_uring.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "platform/folder_file_reads.h"
#include "support/TestDir.h"

using namespace kalvo;

namespace {

// Whether this kernel lets the process have a submission queue at all; where it does not,
// every head is left to the caller.
bool queueAvailable()
{
    io_uring_params params {};
    const int fd = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &params));
    if (fd < 0)
        return false;
    ::close(fd);
    return (params.features & IORING_FEAT_CQE_SKIP) != 0;
}

QByteArray numbered(int n, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((n * 31 + i) % 251);
    return bytes;
}

// The access time is left out where the head was read since: the read may have moved it.
void compareStamps(const std::optional<FileStamps>& batch, const QString& path, bool headRead)
{
    const auto single = readFileStamps(path);
    QCOMPARE(batch.has_value(), single.ok());
    if (!batch)
        return;
    QCOMPARE(batch->size, single->size);
    QCOMPARE(batch->modification, single->modification);
    QCOMPARE(batch->modificationExact.tv_nsec, single->modificationExact.tv_nsec);
    if (!headRead)
        QCOMPARE(batch->access, single->access);
    QCOMPARE(batch->birth, single->birth);
}

} // namespace

class TestFolderFileReads final : public QObject {
    Q_OBJECT

private slots:
    // Each kind of entry a folder can hold, read in one batch, against the stamps one
    // statx gives and the bytes a plain read gives.
    void readsWhatSingleReadsGive()
    {
        test::TestDir dir;
        const QByteArray longer = numbered(1, 10000);
        dir.createFile("empty.jpg");
        dir.createFile("short.jpg", numbered(2, 100));
        dir.createFile("one head.jpg", numbered(3, FileHeadBytes));
        dir.createFile("longer.jpg", longer);
        dir.createFile("unwanted.jpg", longer);
        QVERIFY(QDir().mkdir(dir.filePath("folder.jpg")));
        QCOMPARE(::symlink("longer.jpg", QFile::encodeName(dir.filePath("link.jpg")).constData()), 0);
        QCOMPARE(::symlink("gone", QFile::encodeName(dir.filePath("dangling.jpg")).constData()), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
        const QStringList names {"empty.jpg", "short.jpg", "one head.jpg", "longer.jpg", "unwanted.jpg",
            "folder.jpg", "link.jpg", "dangling.jpg", "pipe.jpg", "missing.jpg"};
        std::vector<FolderFileRead> files(names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            files[i].name = QFile::encodeName(names[i]);
            files[i].wantHead = names[i] != u"unwanted.jpg";
        }
        QVERIFY(readFolderFiles(dir.path(), files));
        const bool queue = queueAvailable();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const FolderFileRead& file = files[i];
            compareStamps(file.stamps, dir.filePath(names[i]), file.headRead);
            const bool regular = file.stamps.has_value();
            QCOMPARE(regular, !names[i].contains(QRegularExpression("folder|dangling|pipe|missing")));
            // An empty file needs no queue: there is nothing to read.
            QCOMPARE(file.headRead, regular && file.wantHead && (queue || names[i] == u"empty.jpg"));
            if (file.headRead)
                QCOMPARE(file.head.toByteArray(), dir.read(names[i]).left(FileHeadBytes));
            else
                QVERIFY(file.head.isEmpty());
        }
    }

    // More files than one round trip of the queue takes: each gets its own bytes.
    void givesEveryFileOfALargeBatchItsOwnHead()
    {
        test::TestDir dir;
        std::vector<FolderFileRead> files(150);
        for (int i = 0; i < 150; ++i) {
            const QString name = QString("f%1.jpg").arg(i);
            dir.createFile(name, numbered(i, 20 + i * 50));
            files[i].name = QFile::encodeName(name);
            files[i].wantHead = i % 3 != 0;
        }
        QVERIFY(readFolderFiles(dir.path(), files));
        for (int i = 0; i < 150; ++i) {
            QVERIFY(files[i].stamps);
            QCOMPARE(files[i].stamps->size, qint64(20 + i * 50));
            QCOMPARE(files[i].headRead, queueAvailable() && i % 3 != 0);
            if (files[i].headRead)
                QCOMPARE(files[i].head.toByteArray(), numbered(i, 20 + i * 50).left(FileHeadBytes));
        }
    }

    void failsForAMissingFolder()
    {
        std::vector<FolderFileRead> files(1);
        files[0].name = "x.jpg";
        files[0].wantHead = true;
        QVERIFY(!readFolderFiles(QStringLiteral("/nonexistent-folder-of-kalvo/"), files));
        QVERIFY(!files[0].stamps);
        QVERIFY(!files[0].headRead);
    }
};

QTEST_GUILESS_MAIN(TestFolderFileReads)
#include "test_folder_file_reads.moc"
