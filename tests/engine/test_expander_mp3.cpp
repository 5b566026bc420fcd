// The ID3 and MP3 placeholders, checked against what independent tools read from the MP3
// fixtures (the oracle files beside them), and the promise that a structure without them
// never opens the row's file.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ExpanderFixture.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "media/mp3_bytes.h"
#include "support/TableRow.h"
#include "support/TestDir.h"

using namespace kalvo;
using kalvo::test::addRow;
using kalvo::test::TestDir;

namespace {

const QString Mp3Folder = QStringLiteral(KALVO_FIXTURES "/mp3/");

// expectedTags builds its list in exactly this order, so a placeholder added or moved here needs
// the same change there.
const QString TagStructure
    = QStringLiteral("<ID3_Artist>|<ID3_Artist_v1>|<ID3_Artist_v2>|<ID3_SongTitle>|"
                     "<ID3_SongTitle_v1>|<ID3_SongTitle_v2>|<ID3_Album>|<ID3_Album_v1>|"
                     "<ID3_Album_v2>|<ID3_Year>|<ID3_Comment>|<ID3_Comment_v1>|"
                     "<ID3_Comment_v2>|<ID3_Track>");

// A file that cannot be opened gives an empty object, which the caller has to check; otherwise a
// missing oracle would look like a file without tags.
QJsonObject oracleOf(const QString& name)
{
    QFile file(Mp3Folder + name + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Applied to the expected text alone, while the expansion is compared as it comes. A control
// character that survived the expansion would therefore fail the test.
QString withoutControlCharacters(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 32; });
    return text;
}

// The expansion of TagStructure that the oracle's values call for: the tag of each version,
// and the ID3v2 value where it is not empty in the forms without a version.
QString expectedTags(const QJsonObject& oracle)
{
    const QJsonObject v1 = oracle["id3v1"].toObject();
    const QJsonObject v2 = oracle["id3v2"].toObject();
    const QJsonObject frames = v2["frames"].toObject();
    // ID3v2.4 keeps the year in TDRC, which may hold a full timestamp, so "2004-05-01" is cut to
    // "2004". The versions before it have a TYER frame with the year alone.
    const QString year
        = v2["version"].toInt() == 4 ? frames["TDRC"].toString().left(4) : frames["TYER"].toString();
    // ID3v1.1 stores no track as 0.
    const QString trackV1 = v1["track"].toString() == "0" ? QString() : v1["track"].toString();
    const QList<QPair<QString, QString>> fields {{frames["TPE1"].toString(), v1["artist"].toString()},
        {frames["TIT2"].toString(), v1["title"].toString()},
        {frames["TALB"].toString(), v1["album"].toString()}};
    QStringList values;
    // Three values per field, in the order of TagStructure: the form without a version, then v1,
    // then v2. An empty v2 value falls back to v1 in the first of them but stays empty in the
    // last.
    for (const auto& [fromV2, fromV1] : fields)
        values << (fromV2.isEmpty() ? fromV1 : fromV2) << fromV1 << fromV2;
    // The year has no forms with a version in TagStructure, so it adds a single value; the track
    // below does the same.
    values << (year.isEmpty() ? v1["year"].toString() : year);
    const QString commentV2 = frames["COMM"].toString();
    values << (commentV2.isEmpty() ? v1["comment"].toString() : commentV2) << v1["comment"].toString()
           << commentV2;
    values << (frames["TRCK"].toString().isEmpty() ? trackV1 : frames["TRCK"].toString());
    return withoutControlCharacters(values.join(u'|'));
}

// Counts the openings of one file while it lives.
class OpenCounter final {
public:
    // The watch counts from here on, so the file must exist already and its creation is not
    // included. Non-blocking mode lets openings() return when no event is waiting.
    explicit OpenCounter(const QString& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns the descriptor and closes it, so a copy would close it a second time.
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // To be checked before counting: without a watch no events arrive, and a count of 0 would look
    // like a file that was never opened.
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // Reading takes the events out of the queue, so a second call would count just the openings
    // since the first.
    int openings()
    {
        // Aligned because the bytes are read through inotify_event pointers.
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        // Ends when read returns -1 because the queue is empty, or on any other error.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) ? 1 : 0;
                // Events vary in size: each is a header followed by len bytes of name, so the step
                // has to include both.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace

class TestExpanderMp3 final : public QObject {
    Q_OBJECT

private slots:
    void tagPlaceholdersGiveWhatIndependentReadersRead_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList files = QDir(Mp3Folder).entryList({"*.json"}, QDir::Files, QDir::Name);
        // Without this check a wrong fixture folder would give few rows or none, and the
        // comparison would hardly test anything.
        QVERIFY(files.size() >= 7);
        // The five characters cut off are ".json"; what remains names both the oracle and the MP3
        // file.
        for (const QString& file : files)
            QTest::newRow(qPrintable("fixture/" + file.chopped(5))) << file.chopped(5);
    }
    void tagPlaceholdersGiveWhatIndependentReadersRead()
    {
        QFETCH(QString, name);
        const QJsonObject oracle = oracleOf(name);
        QVERIFY(!oracle.isEmpty());
        FileListStore store;
        // The new name differs from the name on disk, so the tags can be found only if the file is
        // opened under its current name.
        test::setSingleRow(store, Mp3Folder, name + ".mp3", "renamed.mp3");
        QCOMPARE(expandNameStructure(store, 0, TagStructure), expectedTags(oracle));

        // The length comes from the first frame, so a variable bit rate may stray from the
        // oracle's exact figure; a constant one may not.
        const QJsonObject stream = oracle["info"].toObject();
        const double tolerance = stream["bitrate_mode"].toString() == "VBR" ? 2.0 : 1.0;
        bool isNumber = false;
        // An empty text would turn into 0 seconds, so the flag is checked to tell a missing length
        // from a short one.
        const int seconds = expandNameStructure(store, 0, "<MP3_Length>").toInt(&isNumber);
        QVERIFY(isNumber);
        QVERIFY2(std::abs(seconds - stream["length"].toDouble()) <= tolerance,
            qPrintable(QString::number(seconds)));
    }

    void tagValuesMeetThePassesAroundThem_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<QString>("expected");
        // These names have to match in case, unlike <CRC32> or the EXIF placeholders; another
        // spelling stays in the result as plain text.
        addRow("case/other spellings stay", QString("a.mp3"),
            QString("<id3_artist>|<ID3_ARTIST>|<Mp3_Length>"),
            QString("<id3_artist>|<ID3_ARTIST>|<Mp3_Length>"));
        addRow("slash/track of a set kept", QString("a.mp3"), QString("<ID3_Track> <ID3_SongTitle>"),
            QString("3/12 Morning Tone"));
        // The tag's values are filled in before the case tags act, so <UC> changes the artist too.
        addRow("order/case tags apply to values", QString("a.mp3"), QString("<UC><ID3_Artist></UC><.EXT>"),
            QString("KALVO TEST BAND.mp3"));
        // With an empty structure the row's new name is expanded instead, and its extension is
        // kept.
        addRow(
            "order/from the new name", QString("<ID3_Year> - x.mp3"), QString(""), QString("2004 - x.mp3"));
        addRow("order/every occurrence", QString("a.mp3"), QString("<ID3_Album>-<ID3_Album>"),
            QString("Fixtures-Fixtures"));
    }
    void tagValuesMeetThePassesAroundThem()
    {
        QFETCH(QString, newName);
        QFETCH(QString, structure);
        QFETCH(QString, expected);
        FileListStore store;
        test::setSingleRow(store, Mp3Folder, "cbr128_joint_v23.mp3", newName);
        QCOMPARE(expandNameStructure(store, 0, structure), expected);
    }

    // The tag values themselves look like placeholders or contain a slash, to show what the order
    // of the passes makes of them.
    void valuesKeepWhatTheTagHolds()
    {
        TestDir dir;
        // The first byte is the text encoding and it is zero, so the length has to be given: a
        // plain C string would end there. "AC/DC" makes 5 + 1 = 6 bytes.
        const QByteArray body = test::frameV23("TPE1", QByteArray("\0AC/DC", 6))
            + test::frameV23("TALB", QByteArray("\0<NAME>", 7))
            + test::frameV23("TIT2", QByteArray("\0<ID3_Album>", 12));
        dir.createFile("song.mp3", test::tag(3, body) + test::audio());
        FileListStore store;
        test::setSingleRow(store, dir.path(), "song.mp3", "song.mp3");
        // Earlier passes are over, later placeholders still take their turn.
        QCOMPARE(expandNameStructure(store, 0, "<ID3_Artist>|<ID3_SongTitle>"), QString("AC/DC|<NAME>"));
    }

    void filesWithoutTagsGiveEmptyValues_data()
    {
        QTest::addColumn<QByteArray>("contents");
        addRow("kind/text file", QByteArray("just some text"));
        addRow("kind/empty file", QByteArray());
        // A bare ten-byte header that announces (127 << 7) + 127 = 16383 bytes of tag, with none
        // of them following. Reading must stop at the end of the file.
        addRow("kind/truncated tag", QByteArray("ID3\x03\0\0\0\0\x7f\x7f", 10));
    }
    void filesWithoutTagsGiveEmptyValues()
    {
        QFETCH(QByteArray, contents);
        TestDir dir;
        dir.createFile("x.mp3", contents);
        FileListStore store;
        test::setSingleRow(store, dir.path(), "x.mp3", "x.mp3");
        // The 14 placeholders of TagStructure and the length make 15 empty values, hence 14 bars
        // between the brackets.
        QCOMPARE(expandNameStructure(store, 0, "[" + TagStructure + "|<MP3_Length>]"),
            QString("[||||||||||||||]"));
        test::setSingleRow(store, dir.path(), "missing.mp3", "missing.mp3");
        // A missing file also gives empty text here, not the "<ERROR>" that the checksum
        // placeholders write, and it must not be created by the attempt.
        QCOMPARE(expandNameStructure(store, 0, "[<ID3_Artist><MP3_Length>]"), QString("[]"));
        QCOMPARE(dir.entries(), QStringList {"x.mp3"});
    }

    void onlyTheseTagPlaceholdersOpenTheFile_data()
    {
        QTest::addColumn<QString>("structure");
        QTest::addColumn<int>("openings");
        // The modification date comes from the file's status, which can be read without opening
        // it.
        addRow("no open/names and dates", QString("<WC><NAME></WC> <DT(M,yyyy)><LC><.EXT></LC>"), 0);
        addRow("no open/empty structure", QString(""), 0);
        addRow("no open/other spellings", QString("<id3_artist><ID3_ARTIST><mp3_length><ID3><MP3_Len>"), 0);
        addRow("open/one tag placeholder", QString("<NAME> <ID3_Comment_v2>"), 1);
        // Three placeholders share one reading of the file. Opening it for each would slow down
        // long lists.
        addRow("open/once for all", QString("<ID3_Artist><ID3_Year><MP3_Length>"), 1);
    }
    void onlyTheseTagPlaceholdersOpenTheFile()
    {
        QFETCH(QString, structure);
        QFETCH(int, openings);
        TestDir dir;
        const QString path = dir.createFile("song.mp3", test::id3v1("Title", "Comment", 8));
        FileListStore store;
        test::setSingleRow(store, dir.path(), "song.mp3", "song.mp3");
        // Created after the file has been written and just before the expansion, so that the
        // opening made by createFile is not counted.
        OpenCounter counter(path);
        QVERIFY(counter.isValid());
        (void)expandNameStructure(store, 0, structure);
        QCOMPARE(counter.openings(), openings);
    }

    // The file's kind has to be looked at before it is opened. With a pipe in its place, the tags
    // and the length are empty, and the expansion goes on with the rest.
    void aPipeInTheFilesPlaceIsNeverRead()
    {
        TestDir dir;
        const QString pipe = dir.filePath("song.mp3");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        FileListStore store;
        test::setSingleRow(store, dir.path(), "song.mp3", "song.mp3");
        // Opening a pipe without a writer would block; both structures return at once.
        QCOMPARE(expandNameStructure(store, 0, "<NAME>"), QString("song"));
        QCOMPARE(expandNameStructure(store, 0, "<NAME>[<ID3_Artist>][<MP3_Length>]"), QString("song[][]"));
    }
};

// Uses a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestExpanderMp3)
#include "test_expander_mp3.moc"
