// Compares the reader with what independent tools (mutagen, id3lib's id3v2) read from
// files made by an independent encoder and taggers; tests/fixtures/mp3/make_fixtures.py
// made both the files and the oracle files beside them.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

#include "media/clsMP3Infos.h"

using namespace kalvo;

namespace {

// KALVO_FIXTURES has to be a string literal, since it is joined to "/mp3/" at compile time. The
// closing slash lets callers append a bare file name.
QString fixtureFolder()
{
    return QStringLiteral(KALVO_FIXTURES "/mp3/");
}

// Gives an empty object both when the file cannot be opened and when it holds no JSON object; the
// caller treats empty as a failure.
QJsonObject oracleOf(const QString& name)
{
    QFile file(fixtureFolder() + name + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The element of each frame id that the class reads.
const QList<QPair<QString, ID3Element>> Elements {{"TALB", ID3Element::Album}, {"TPE1", ID3Element::Artist},
    {"TBPM", ID3Element::BPM}, {"COMM", ID3Element::Comment}, {"TCOM", ID3Element::Composer},
    {"TCON", ID3Element::Genre}, {"TIT2", ID3Element::SongTitle}, {"TRCK", ID3Element::Track},
    {"WXXX", ID3Element::URL}, {"WOAF", ID3Element::URLAudio}, {"WOAR", ID3Element::URLArtist},
    {"TYER", ID3Element::Year}};

} // namespace

class TestMp3Fixtures final : public QObject {
    Q_OBJECT

private slots:
    void matchesTheIndependentReaders_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList files = QDir(fixtureFolder()).entryList({"*.json"}, QDir::Files, QDir::Name);
        // Keeps a missing or half-filled folder from passing as a run with few rows or none.
        QVERIFY(files.size() >= 7);
        for (const QString& file : files) {
            // Drops ".json", leaving the stem that the oracle and the .mp3 file have in common.
            const QString name = file.chopped(5);
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void matchesTheIndependentReaders()
    {
        QFETCH(QString, name);
        const QJsonObject oracle = oracleOf(name);
        QVERIFY(!oracle.isEmpty());
        clsMP3Infos info;
        info.setFilePath(fixtureFolder() + name + ".mp3");
        QVERIFY(info.getFileInfos());
        // By default a failed check returns only from its own helper, so the later comparisons
        // still run and report their own differences.
        compareStream(info, oracle["info"].toObject());
        compareId3v1(info, oracle["id3v1"]);
        compareId3v2(info, oracle["id3v2"]);
    }

private:
    void compareStream(const clsMP3Infos& info, const QJsonObject& stream)
    {
        const double version = stream["version"].toDouble();
        // Version() is the two-bit number from the frame header: 3 for MPEG 1, 2 for MPEG 2 and 0
        // for 2.5, where the oracle gives 1, 2 or 2.5.
        QCOMPARE(int(info.Version()), version == 1 ? 3 : version == 2 ? 2 : 0);
        // The header counts layers downwards: Layer III is stored as 1, which is 4 - 3.
        QCOMPARE(int(info.Layer()), 4 - stream["layer"].toInt());
        QCOMPARE(info.Frequency(), stream["sample_rate"].toInt());
        QCOMPARE(int(info.ChannelMode()), stream["mode"].toInt());
        // CRCProtected() follows the header's protection bit, which is 1 when the frame carries no
        // CRC, so it is the opposite of the oracle's flag.
        QCOMPARE(info.CRCProtected(), !stream["protected"].toBool());
        QCOMPARE(info.Padding(), stream["padding"].toBool());
        QCOMPARE(info.HeaderPosition(), stream["frame_offset"].toInteger());
        // The audio starts right after the tag in these files.
        QCOMPARE(info.FileSize(),
            QString::number(stream["file_size"].toInteger() - stream["frame_offset"].toInteger()));
        // Checks that hold for every file belong above this return; what follows is not run for
        // VBR files.
        if (stream["bitrate_mode"].toString() == "VBR")
            return;
        // A variable bit rate has no single rate or frame length; the others have.
        QCOMPARE(info.Bitrate(), stream["bitrate"].toInt());
        // Seconds() is a whole number while the oracle has fractions, hence the tolerance of one
        // second.
        QVERIFY2(
            std::abs(info.Seconds() - stream["length"].toDouble()) <= 1.0, qPrintable(info.MP3_Length()));
    }

    void compareId3v1(const clsMP3Infos& info, const QJsonValue& value)
    {
        QCOMPARE(info.boolID3v1(), value.isObject());
        const QJsonObject v1 = value.toObject();
        // toObject() turns a missing tag into an empty object, so files without the tag stop here,
        // after their absence was confirmed.
        if (v1.isEmpty())
            return;
        QCOMPARE(info.ID3_SongTitle_v1(), v1["title"].toString());
        QCOMPARE(info.ID3_Artist_v1(), v1["artist"].toString());
        QCOMPARE(info.ID3_Album_v1(), v1["album"].toString());
        QCOMPARE(info.ID3_Year_v1(), v1["year"].toString());
        QCOMPARE(info.ID3_Comment_v1(), v1["comment"].toString());
        QCOMPARE(info.ID3_Genre_v1(), v1["genre"].toString());
        // Track 0 is no track (ID3v1.1: a NUL in the last byte).
        const QString track = v1["track"].toString();
        QCOMPARE(info.ID3_Track_v1(), track == "0" ? QString() : track);
    }

    void compareId3v2(const clsMP3Infos& info, const QJsonValue& value)
    {
        QCOMPARE(info.boolID3v2(), value.isObject());
        const QJsonObject frames = value.toObject()["frames"].toObject();
        // A frame the oracle does not list reads as an empty string, so each element missing from
        // the tag must come back empty too.
        for (const auto& [id, element] : Elements) {
            QString expected = frames[id].toString();
            // ID3v2.4 replaced TYER with TDRC, a timestamp that starts with the year: "2005-01-01"
            // is expected as "2005".
            if (id == "TYER" && value.toObject()["version"].toInt() == 4)
                expected = frames["TDRC"].toString().left(4);
            QCOMPARE(info.ID3_Elements(element), expected);
        }
        // The getter without a version suffix must give the v2 title when the tag has frames;
        // otherwise it is not compared.
        if (!frames.isEmpty())
            QCOMPARE(info.ID3_SongTitle(), frames["TIT2"].toString());
    }
};

QTEST_GUILESS_MAIN(TestMp3Fixtures)
#include "test_mp3_fixtures.moc"
