// The tag editor opened offscreen on real files: editing, copying between the tags,
// saving, moving through the files, a file changed behind its back, and templates.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "engine/name_structure_expander.h"
#include "filelist/FileListStore.h"
#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"
#include "media/ui/frmID3Data.h"
#include "media/ui/frmSelNamePart.h"
#include "mp3_bytes.h"
#include "platform/ini_file.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "python_json.h"
#include "support/ScriptedPrompt.h"
#include "support/ThemeContrast.h"
#include "tag_writer_parent.h"

using namespace kalvo;
using namespace kalvo::test;

namespace {

// A file with both tags: ID3v1 title "Old v1" with genre `genre`, ID3v2 title "Old v2" and
// a composer.
QByteArray taggedFile(int genre = 17)
{
    const QByteArray frames = frameV23("TIT2", QByteArray("\0Old v2", 7))
        + frameV23("TPE1", QByteArray("\0Band", 5)) + frameV23("TCOM", QByteArray("\0Composer", 9))
        + frameV23("TCON", QByteArray("\0(17)Rock", 9));
    return tag(3, frames) + audio(9000) + id3v1("Old v1", "Note", genre);
}

// Runs mutagen_genre.py: "set" tags a file, "get" gives what mutagen reads of its title and
// genre. Nothing when mutagen failed.
std::optional<QJsonObject> mutagenGenre(const QStringList& arguments)
{
    return test::pythonJson(QStringList {QStringLiteral(KALVO_TEST_SOURCE "/mutagen_genre.py")} + arguments);
}

QStringList texts(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list.append(value.toString());
    return list;
}

QByteArray v1OnlyFile()
{
    return audio(9000) + id3v1("Only v1", "Note", 17);
}

// The shipped English texts, the genre table, and the editor over files of a folder that
// are also the rows of a list, so that templates expand through the real expander.
struct EditorFixture {
    EditorFixture()
    {
        resetAppState();
        clearIniCache();
        appState().strAppPath = QStringLiteral(KALVO_RESOURCES "/");
        appState().strLngFile = appState().strAppPath + QStringLiteral("English.lng");
        appState().arrGenres = genreNames();
    }
    ~EditorFixture() { FormLoader::unloadAll(); }

    QString add(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.createFile(name, bytes);
        (void)store.appendRow(FileRow(path, dir.path(), name));
        paths.append(path);
        return path;
    }

    frmID3Data& open(int mode, int start = 1)
    {
        ID3EditorFiles files;
        files.paths = paths;
        files.start = start;
        files.applyScopeText = QStringLiteral("all files");
        files.templateCaption = QStringLiteral("ID3 tags from a t&emplate...");
        files.expand = [this](const QString& path, const QString& structure) {
            return expandNameStructure(store, store.indexOf(path), structure);
        };
        auto& window = FormLoader::load<frmID3Data>();
        window.intMode = mode;
        window.setFiles(files);
        window.show();
        return window;
    }

    template<typename T> T* get(const char* name, int index = -1)
    {
        return FormLoader::load<frmID3Data>().controls().get<T>(QString::fromLatin1(name), index);
    }
    QLineEdit* field(const char* name, int index) { return get<QLineEdit>(name, index); }
    QPushButton* button(const char* name, int index = -1) { return get<QPushButton>(name, index); }

    static clsMP3Infos read(const QString& path)
    {
        clsMP3Infos info;
        info.setFilePath(path);
        info.getFileInfos();
        return info;
    }

    TestDir dir;
    FileListStore store;
    QStringList paths;
    ScriptedPrompt prompt;
};

// That the song at `path` reads whole, with `title` and the artist "Typed" in its ID3v2 tag,
// `sound` once right after that tag, and its ID3v1 record.
void expectSavedWithTheAudioOnce(const QString& path, const QString& title, const QByteArray& sound)
{
    const clsMP3Infos saved = EditorFixture::read(path);
    QCOMPARE(saved.cutOffSave(), FinishedContents::State::Whole);
    QCOMPARE(saved.ID3_SongTitle_v2(), title);
    QCOMPARE(saved.ID3_Artist_v2(), QStringLiteral("Typed"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto header = detail::parseID3v2Header(bytes);
    QVERIFY(header);
    QCOMPARE(bytes.sliced(header->totalLength(), sound.size()), sound);
    QCOMPARE(bytes.size(), header->totalLength() + sound.size() + 128);
}

// What the editor says when it shows a song whose cut-off save nothing can finish.
QString damagedNotice(const QString& path)
{
    return QStringLiteral(
        "The last save of the tags of %1 was cut off, and the file was cut or changed since, so "
        "nothing can finish that save. The fields show the tags as saving them all the same "
        "leaves the file; saving the tags asks first.")
        .arg(path);
}

// What a save of such a song asks.
QString saveOverQuestion(const QString& path)
{
    return QStringLiteral(
        "The tags of %1 could not be saved: A save of this file was cut off, and the file was cut "
        "or changed since, so nothing can finish that save. The audio data of the file may be "
        "damaged. Do you want to save the tags all the same?")
        .arg(path);
}

// What a save over a damaged song says when it could neither put back the first bytes nor tell
// what the cut-off save had put past the audio.
QString savedOverLeft(const QString& path)
{
    return QStringLiteral("The tags of %1 were saved. The first 64 bytes of the file, which the cut-off "
                          "save had written its mark over, could not be put back: they are zeros now, "
                          "and where they began a tag, the rest of that tag lies before the audio, "
                          "where a player may stop. What the cut-off save had put past the end of the "
                          "audio could not be told apart from the bytes of the file itself, or may "
                          "hold the only copy of its audio, and is still in the file, where a player "
                          "may play it after the audio.")
        .arg(path);
}

// The first song of `folder` as a save killed once every new byte was staged leaves it, then cut
// by another program through the copy of the save's record, so that nothing can finish that save.
void leaveFirstSongDamagedThroughTheCopy(const QString& folder)
{
    QTemporaryDir trial;
    const QString copy = trial.path() + u'/';
    QVERIFY(writeFile(copy + songName(0), readFile(folder + songName(0))));
    const int steps = int(stepsOfAnUncutSave(copy).size());
    QVERIFY(steps > 7);
    leaveFirstSongCutOffAt(folder, stepBeforeTheCopies(steps), FinishedContents::State::CutOff);
    QByteArray bytes = readFile(folder + songName(0));
    const auto header = detail::decodeHeader(QByteArrayView(bytes).first(detail::HeaderSize));
    QVERIFY(header && header->stage == detail::HeaderFields::Stage::Staged && header->copyAt > 0);
    bytes.truncate(header->copyAt + 100);
    QVERIFY(writeFile(folder + songName(0), bytes));
    QCOMPARE(finishedStateOf(folder + songName(0)), FinishedContents::State::Damaged);
}

// Saves the first song of `folder` over with the user's yes in a child killed before the step
// `step` of that save; true where it was killed there and a plain save then finishes what it
// left and says what it could not set right, which leaves `folder` saved.
bool killedYesLeavesWhatToSay(const QString& folder, int step)
{
    if (!forkChild(folder, QStringLiteral("write-over:kill-before-step"), {QString::number(step)}).killed())
        return false;
    clsMP3Infos plain;
    plain.setFilePath(folder + songName(0));
    return plain.getFileInfos() && plain.updateFileInfos(true, true) && plain.writtenOverLeft().any();
}

// The first song of `folder` damaged so, then saved over with the user's yes, the save over killed
// once it had set right all it could of the cut-off save, before the typed tags went in: the song
// holds what that could not set right and has not said yet, which its next plain save finishes
// and says. The step is the first at which that holds, tried on copies.
void leaveFirstSongWrittenOverUntold(const QString& folder)
{
    leaveFirstSongDamagedThroughTheCopy(folder);
    const QByteArray damaged = readFile(folder + songName(0));
    QTemporaryDir trial;
    const QString copy = trial.path() + u'/';
    QVERIFY(writeFile(copy + songName(0), damaged));
    const qsizetype steps = stepsOfAnUncutSave(copy, 1, QStringLiteral("write-over:")).size();
    int step = 1;
    while (step <= steps && !(writeFile(copy + songName(0), damaged) && killedYesLeavesWhatToSay(copy, step)))
        ++step;
    QVERIFY2(step <= steps, "no kill of the save over leaves the song with what it could not set right");
    const ChildEnd yes
        = forkChild(folder, QStringLiteral("write-over:kill-before-step"), {QString::number(step)});
    QVERIFY2(yes.killed(), yes.said.constData());
}

} // namespace

class TestFrmID3Data final : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheSelectedFileAndStepsThroughTheSet()
    {
        EditorFixture f;
        f.add("a.mp3", taggedFile());
        f.add("SONG.MP3", v1OnlyFile());
        f.add("song.mp3.bak", taggedFile());
        f.add("song.mp2", taggedFile());
        frmID3Data& window = f.open(1, 2);
        QCOMPARE(f.field("txtFile", -1)->text(), f.paths[1]);
        QVERIFY(f.button("cmdFileBack")->isEnabled());
        QVERIFY(f.button("cmdFileNext")->isEnabled());
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("Only v1"));
        QVERIFY(!f.get<QCheckBox>("chkID3v2")->isChecked());
        QVERIFY(!f.field("txtSongTitle", 2)->isEnabled());
        QVERIFY(f.get<QPlainTextEdit>("txtAdditionalInfo")->toPlainText().contains(u"128 kBit"));

        // Files that are no MP3 files show only their path.
        for (int i = 3; i <= 4; ++i) {
            f.button("cmdFileNext")->click();
            QCOMPARE(window.fileIndex(), i);
            QVERIFY(f.get<QGroupBox>("frameID3v1")->isHidden());
            QVERIFY(f.button("cmdUpdate")->isHidden());
        }
        QVERIFY(!f.button("cmdFileNext")->isEnabled());
        f.button("cmdFileBack")->click();
        f.button("cmdFileBack")->click();
        f.button("cmdFileBack")->click();
        QCOMPARE(window.fileIndex(), 1);
        QVERIFY(!f.button("cmdFileBack")->isEnabled());
        QCOMPARE(f.field("txtComposer", 2)->text(), QStringLiteral("Composer"));
        QVERIFY(f.prompt.requests().empty());
    }

    void anEditEnablesSaveWithinASecondAndUndoingItDisablesIt()
    {
        EditorFixture f;
        f.add("a.mp3", taggedFile());
        f.open(1);
        QVERIFY(!f.button("cmdUpdate")->isEnabled());
        f.field("txtSongTitle", 1)->setText(QStringLiteral("OLD V1"));
        QTRY_VERIFY(f.button("cmdUpdate")->isEnabled());
        QVERIFY(f.button("cmdRefresh")->isEnabled());
        f.field("txtSongTitle", 1)->setText(QStringLiteral("Old v1"));
        QTRY_VERIFY(!f.button("cmdUpdate")->isEnabled());
        // Clearing the box of a tag the file has is a change by itself.
        f.get<QCheckBox>("chkID3v1")->click();
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
    }

    void savesTheEditsAndShowsWhatTheFileHolds()
    {
        EditorFixture f;
        const QString path = f.add("a.mp3", taggedFile());
        f.open(1);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("New v1 "));
        f.field("txtSongTitle", 2)->setText(QStringLiteral("New v2"));
        f.field("txtTrack", 2)->setText(QStringLiteral("3/12"));
        auto* genre = f.get<QComboBox>("cmbGenre", 2);
        genre->setCurrentIndex(genre->findText(QStringLiteral("Jazz")));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();

        const clsMP3Infos saved = EditorFixture::read(path);
        QCOMPARE(saved.ID3_SongTitle_v1(), QStringLiteral("New v1"));
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("New v2"));
        QCOMPARE(saved.ID3_Track_v2(), QStringLiteral("3/12"));
        QCOMPARE(saved.ID3_Elements(ID3Element::Genre), QStringLiteral("(8)Jazz"));
        QCOMPARE(saved.ID3_Composer(), QStringLiteral("Composer"));
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("New v1"));
        QCOMPARE(genre->currentText(), QStringLiteral("Jazz"));
        QVERIFY(!f.button("cmdUpdate")->isEnabled());
        QVERIFY(!f.button("cmdRefresh")->isEnabled());
    }

    // Each ID3v2 field shows the frame it stands for and saves into that frame only.
    void eachID3v2FieldShowsAndSavesItsOwnFrame()
    {
        const std::pair<const char*, QByteArray> fields[]
            = {{"txtTrack", "TRCK"}, {"txtArtist", "TPE1"}, {"txtSongTitle", "TIT2"}, {"txtAlbum", "TALB"},
                {"txtYear", "TYER"}, {"txtComment", "COMM"}, {"txtComposer", "TCOM"}, {"txtLyricist", "TEXT"},
                {"txtOrgAlbum", "TOAL"}, {"txtOrgArtist", "TOPE"}, {"txtCopyright", "TCOP"}};
        QByteArray body;
        for (const auto& [name, id] : fields)
            body += frameV23(
                id.constData(), (id == "COMM" ? QByteArray("\0eng\0", 5) : QByteArray(1, '\0')) + id);
        EditorFixture f;
        f.add("a.mp3", tag(3, body) + audio(9000));
        f.open(1);
        for (const auto& [name, id] : fields) {
            QWidget* field = f.get<QWidget>(name, 2);
            QCOMPARE(frmID3Data::fieldText(field), QString::fromLatin1(id));
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->setText(QString::fromLatin1(id.toLower()));
            else
                qobject_cast<QPlainTextEdit*>(field)->setPlainText(QString::fromLatin1(id.toLower()));
        }
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();

        const QByteArray saved = f.dir.read("a.mp3");
        const auto header = detail::parseID3v2Header(saved);
        QVERIFY(header);
        detail::FrameTable frames;
        QString genre;
        detail::readID3v2Frames(QByteArrayView(saved).sliced(10), *header, frames, genre);
        for (const auto& [name, id] : fields)
            QCOMPARE(frames.value(QString::fromLatin1(id)).text, QString::fromLatin1(id.toLower()));
    }

    void movingOnAsksAboutUnsavedEdits_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("yes saves") << PromptAnswer::Yes << "Edited";
        QTest::newRow("no keeps the file") << PromptAnswer::No << "Old v1";
    }
    void movingOnAsksAboutUnsavedEdits()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, title);
        EditorFixture f;
        const QString first = f.add("a.mp3", taggedFile());
        f.add("b.mp3", taggedFile());
        frmID3Data& window = f.open(1);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("Edited"));
        f.prompt.answer(answer);
        f.button("cmdFileNext")->click();
        QCOMPARE(f.prompt.askedTexts(),
            QStringList {QStringLiteral("The tags of this file were changed. Do you want to save them?")});
        QCOMPARE(window.fileIndex(), 2);
        QCOMPARE(EditorFixture::read(first).ID3_SongTitle_v1(), title);
    }

    void copiesBetweenTheTags()
    {
        EditorFixture f;
        f.add("a.mp3", v1OnlyFile());
        f.open(1);
        f.field("txtComposer", 2)->setText(QStringLiteral("Stays"));
        f.button("cmdCopyData", 1)->click();
        QVERIFY(f.get<QCheckBox>("chkID3v2")->isChecked());
        QCOMPARE(f.field("txtSongTitle", 2)->text(), QStringLiteral("Only v1"));
        QCOMPARE(f.field("txtArtist", 2)->text(), QStringLiteral("Artist1"));
        QCOMPARE(f.field("txtYear", 2)->text(), QStringLiteral("1999"));
        QCOMPARE(f.get<QComboBox>("cmbGenre", 2)->currentText(), QStringLiteral("Rock"));
        QCOMPARE(f.field("txtComposer", 2)->text(), QStringLiteral("Stays"));

        f.field("txtSongTitle", 2)->setText(QString(40, u'x'));
        f.button("cmdCopyData", 2)->click();
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QString(30, u'x'));
    }

    void refusesToSaveAFileChangedBehindItsBack()
    {
        EditorFixture f;
        const QString path = f.add("a.mp3", taggedFile());
        f.open(1);
        const QByteArray changed = taggedFile() + "tail";
        f.dir.createFile("a.mp3", changed);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("Lost"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.requests().size(), std::size_t(1));
        QVERIFY(f.prompt.askedTexts().first().startsWith(QStringLiteral("The tags of ") + path));
        QCOMPARE(f.dir.read("a.mp3"), changed);
    }

    void refusesToSaveAReadOnlyFile()
    {
        EditorFixture f;
        const QString path = f.add("a.mp3", taggedFile());
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        f.open(1);
        f.field("txtSongTitle", 2)->setText(QStringLiteral("Refused"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.askedTexts(),
            QStringList {
                QStringLiteral("The tags of %1 could not be saved: The file is read-only.").arg(path)});
        QCOMPARE(f.dir.read("a.mp3"), taggedFile());
        // What the user typed stays, for another try once the file may be written.
        QCOMPARE(f.field("txtSongTitle", 2)->text(), QStringLiteral("Refused"));
        QVERIFY(f.button("cmdUpdate")->isEnabled());
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.requests().size(), std::size_t(1));
        QCOMPARE(EditorFixture::read(path).ID3_SongTitle_v2(), QStringLiteral("Refused"));
    }

    // A song whose save was cut off, after it wrote the new tags or before: the editor says
    // which when it shows the song, with the tags that save was writing or those the song had,
    // and a save (possible even with nothing typed) finishes the cut-off save or puts the song
    // back as it was, and saves what the user typed, the audio whole.
    void showsASaveThatWasCutOffAndSavesWhatTheUserTyped_data()
    {
        QTest::addColumn<bool>("early");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("title");
        QTest::newRow("after the new tags were written")
            << false
            << QStringLiteral(
                   "The last save of the tags of %1 was cut off after it had written the new tags, "
                   "but before it ended. The fields show the tags it was saving; saving the tags "
                   "finishes it.")
            << roundTitle(1);
        QTest::newRow("before the new tags were written")
            << true
            << QStringLiteral(
                   "The last save of the tags of %1 was cut off before it had written the new "
                   "tags. The fields show the tags the file had before; saving the tags first puts "
                   "the file back as it was.")
            << QStringLiteral("Old v2");
    }
    void showsASaveThatWasCutOffAndSavesWhatTheUserTyped()
    {
        QFETCH(bool, early);
        QFETCH(QString, notice);
        QFETCH(QString, title);
        EditorFixture f;
        const QString path = f.add(songName(0), taggedFile());
        const QByteArray sound = audio(9000);
        early ? leaveFirstSongCutOffEarly(f.dir.path()) : leaveFirstSongPartWritten(f.dir.path());
        f.open(1);
        QCOMPARE(f.prompt.askedTexts(), QStringList {notice.arg(path)});
        QCOMPARE(f.field("txtSongTitle", 2)->text(), title);
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        QVERIFY(f.button("cmdUpdate")->isEnabled());
        f.field("txtArtist", 2)->setText(QStringLiteral("Typed"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.requests().size(), std::size_t(1));
        expectSavedWithTheAudioOnce(path, title, sound);
    }

    // A song left part-written once every piece was copied into place, then cut short by another
    // program: its end taken and a copy of its record left after its audio, or cut deep into what
    // the save had staged after that copy, where the pieces in place tell that the save had copied
    // everything. The editor says that nothing can finish that save and shows the tags saving over
    // it leaves, those the cut-off save was writing; with the user's yes the song is saved as that
    // save would have left it with what was typed, the audio once, and nothing more is said.
    void aCutEndIsSavedOverAsTheCutOffSaveWouldHaveLeftIt_data()
    {
        QTest::addColumn<bool>("throughStaged");
        QTest::newRow("its last 10 bytes cut") << false;
        QTest::newRow("cut halfway through what was staged") << true;
    }
    void aCutEndIsSavedOverAsTheCutOffSaveWouldHaveLeftIt()
    {
        QFETCH(bool, throughStaged);
        EditorFixture f;
        const QString path = f.add(songName(0), taggedFile());
        const QByteArray sound = audio(9000);
        leaveFirstSongPartWritten(f.dir.path());
        QByteArray damaged = f.dir.read(songName(0));
        const auto header = detail::decodeHeader(QByteArrayView(damaged).first(detail::HeaderSize));
        QVERIFY(header && header->copyAt > 0);
        const qsizetype staged = header->copyAt + detail::TrailerSize;
        damaged.truncate(throughStaged ? staged + (damaged.size() - staged) / 2 : damaged.size() - 10);
        f.dir.createFile(songName(0), damaged);
        f.open(1);
        QCOMPARE(f.prompt.askedTexts(), QStringList {damagedNotice(path)});
        // The audio is described from its first frame, where the finished save leaves it.
        const QString info = f.get<QPlainTextEdit>("txtAdditionalInfo")->toPlainText();
        QVERIFY2(info.contains(u"MPEG 1.0, Layer III") && info.contains(u"128 kBit"), qPrintable(info));
        QVERIFY(f.get<QCheckBox>("chkID3v2")->isChecked());
        QCOMPARE(f.field("txtSongTitle", 2)->text(), roundTitle(1));
        f.field("txtArtist", 2)->setText(QStringLiteral("Typed"));
        f.prompt.answer(PromptAnswer::Yes);
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.askedTexts(), (QStringList {damagedNotice(path), saveOverQuestion(path)}));
        expectSavedWithTheAudioOnce(path, roundTitle(1), sound);
    }

    // A song left part-written, then cut short by another program through the copy of its record
    // too, which nothing can finish: a save asks whether to save over it, saying that the audio
    // may be damaged. No leaves the file as it is and the fields as the user typed them; yes saves
    // the tags, and says what it could not set right and what the song now holds: the first bytes
    // that only the cut end held, and the bytes that the cut-off save was copying into place.
    void savesOverASaveThatNothingCanFinishOnlyWhenTheUserSaysSo()
    {
        EditorFixture f;
        const QString path = f.add(songName(0), taggedFile());
        leaveFirstSongPartWritten(f.dir.path());
        QByteArray damaged = f.dir.read(songName(0));
        const auto header = detail::decodeHeader(QByteArrayView(damaged).first(detail::HeaderSize));
        QVERIFY(header && header->copyAt > 0);
        damaged.truncate(header->copyAt + 100);
        f.dir.createFile(songName(0), damaged);
        f.open(1);
        // The file begins with what the cut-off save put there, so no tag is found: the user
        // ticks the box of the tag to write.
        QCheckBox* v2 = f.get<QCheckBox>("chkID3v2");
        QVERIFY(!v2->isChecked());
        QTest::mouseClick(v2, Qt::LeftButton, {}, QPoint(8, v2->height() / 2));
        QVERIFY(v2->isChecked());
        f.field("txtSongTitle", 2)->setText(QStringLiteral("Saved over"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        const QString question = saveOverQuestion(path);
        f.prompt.answer(PromptAnswer::No);
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.askedTexts(), (QStringList {damagedNotice(path), question}));
        QCOMPARE(f.dir.read(songName(0)), damaged);
        QVERIFY(v2->isChecked());
        QCOMPARE(f.field("txtSongTitle", 2)->text(), QStringLiteral("Saved over"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));

        f.prompt.answer(PromptAnswer::Yes);
        f.prompt.answer(PromptAnswer::Ok);
        f.button("cmdUpdate")->click();
        const QString left = savedOverLeft(path);
        QCOMPARE(f.prompt.askedTexts(), (QStringList {damagedNotice(path), question, question, left}));
        QCOMPARE(EditorFixture::read(path).ID3_SongTitle_v2(), QStringLiteral("Saved over"));
    }

    // A song whose save was killed with only its trailer written, more bytes appended after it
    // than the editor looks through: the editor shows the song's own tags, and the save asks;
    // with the user's yes it saves what was typed and says nothing more, the audio once and
    // what followed it kept.
    void aYesSavesWhatWasTypedWhereOnlyTheSaveFindsTheTrailer()
    {
        EditorFixture f;
        const QString path = f.add(songName(0), taggedFile());
        leaveFirstSongCutOffAt(f.dir.path(), 2, FinishedContents::State::CutOffEarly);
        const QByteArray appended(1000, 's');
        f.dir.createFile(songName(0), f.dir.read(songName(0)) + appended);
        f.open(1);
        QCOMPARE(f.prompt.requests().size(), std::size_t(0));
        QCOMPARE(f.field("txtSongTitle", 2)->text(), QStringLiteral("Old v2"));
        f.field("txtSongTitle", 2)->setText(QStringLiteral("Typed"));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.prompt.answer(PromptAnswer::Yes);
        f.button("cmdUpdate")->click();
        QCOMPARE(f.prompt.requests().size(), std::size_t(1));
        QVERIFY(f.prompt.askedTexts().first().contains(
            QStringLiteral("Do you want to save the tags all the same?")));
        const clsMP3Infos saved = EditorFixture::read(path);
        QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("Typed"));
        QCOMPARE(f.field("txtSongTitle", 2)->text(), QStringLiteral("Typed"));
        QVERIFY(!FormLoader::load<frmID3Data>().checkID3Changes(false));
        const QByteArray bytes = f.dir.read(songName(0));
        const auto header = detail::parseID3v2Header(bytes);
        QVERIFY(header);
        QCOMPARE(bytes.sliced(header->totalLength(), 9000), audio(9000));
        // The song's record lies before the appended bytes, where the editor found none at the
        // end to save.
        QCOMPARE(bytes.sliced(header->totalLength() + 9000), id3v1("Old v1", "Note", 17) + appended);
    }

    void trackFieldsTakeDigitsOnly()
    {
        EditorFixture f;
        f.add("a.mp3", taggedFile());
        f.open(1);
        QLineEdit* track = f.field("txtTrack", 1);
        track->clear();
        QTest::keyClicks(track, QStringLiteral("1a/ 2"));
        QCOMPARE(track->text(), QStringLiteral("12"));
        QTest::keyClick(track, Qt::Key_Backspace);
        QCOMPARE(track->text(), QStringLiteral("1"));
    }

    void aGenreNoEntryCarriesIsAChangeAndSavesAsNoGenre()
    {
        EditorFixture f;
        const QString path = f.add("a.mp3", taggedFile(200));
        f.open(1);
        QCOMPARE(f.get<QComboBox>("cmbGenre", 1)->currentIndex(), -1);
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        QVERIFY(f.button("cmdUpdate")->isEnabled());
        f.button("cmdUpdate")->click();
        QCOMPARE(EditorFixture::read(path).ID3_Genre_v1(), QStringLiteral("255"));
    }

    // Other taggers write the genre in words, and several genres and artists NUL-separated;
    // the editor shows the genre, and saving another field writes the genre and the artists
    // back as they were read, each value apart as mutagen reads the file back. A genre the
    // list lacks is shown as well; a genre chosen instead is written as chosen.
    void aGenreInWordsIsShownAndKept_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("genres");
        QTest::newRow("name, ID3v2.3")
            << 3 << QStringList {"Pop"} << QString() << "Pop" << QStringList {"Pop"};
        QTest::newRow("name in lower case, ID3v2.4")
            << 4 << QStringList {"hip-hop"} << QString() << "Hip-Hop" << QStringList {"hip-hop"};
        QTest::newRow("several names, ID3v2.4")
            << 4 << QStringList {"Jazz", "Pop"} << QString() << "Jazz" << QStringList {"Jazz", "Pop"};
        const QStringList unlisted {"Vaporwave", "Chillwave"};
        QTest::newRow("several not in the list, ID3v2.4")
            << 4 << unlisted << QString() << "Vaporwave / Chillwave" << unlisted;
        QTest::newRow("several not in the list, ID3v2.3")
            << 3 << unlisted << QString() << "Vaporwave / Chillwave" << unlisted;
        QTest::newRow("several not in the list, another chosen")
            << 3 << unlisted << "Jazz"
            << "Vaporwave / Chillwave" << QStringList {"Jazz"};
        QTest::newRow("number") << 3 << QStringList {"(17)"} << QString() << "Rock" << QStringList {"Rock"};
        QTest::newRow("not in the list") << 3 << QStringList {"Post-Rock Fusion"} << QString()
                                         << "Post-Rock Fusion" << QStringList {"Post-Rock Fusion"};
        QTest::newRow("not in the list, another chosen") << 4 << QStringList {"Post-Rock Fusion"} << "Jazz"
                                                         << "Post-Rock Fusion" << QStringList {"Jazz"};
    }
    void aGenreInWordsIsShownAndKept()
    {
        QFETCH(int, version);
        QFETCH(QStringList, written);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        QFETCH(QStringList, genres);
        EditorFixture f;
        const QString path = f.add("song.mp3", audio(9000));
        QVERIFY2(mutagenGenre(QStringList {"set", path, QString::number(version)} + written),
            "mutagen (Debian package python3-mutagen) is needed");
        f.open(1);
        auto* genre = f.get<QComboBox>("cmbGenre", 2);
        QCOMPARE(genre->currentText(), shown);
        QVERIFY(!FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.field("txtSongTitle", 2)->setText(QStringLiteral("New"));
        if (!chosen.isEmpty())
            genre->setCurrentIndex(genre->findText(chosen));
        QVERIFY(FormLoader::load<frmID3Data>().checkID3Changes(false));
        f.button("cmdUpdate")->click();
        QVERIFY2(f.prompt.requests().empty(), qPrintable(f.prompt.askedTexts().join(u'|')));
        const std::optional<QJsonObject> read = mutagenGenre({"get", path});
        QVERIFY(read);
        QCOMPARE(read->value("title").toString(), QStringLiteral("New"));
        QCOMPARE(texts(read->value("genres")), genres);
        QCOMPARE(texts(read->value("artists")), (QStringList {"Alpha", "Beta"}));
        QCOMPARE(genre->currentText(), chosen.isEmpty() ? shown : chosen);
    }

    // Upper case from the case entry, a name part, a literal, a kept value with a suffix,
    // a deleted genre, and no ID3v1 tag, saved into every file in one run.
    void runsATemplateOverAllFilesAtOnce()
    {
        EditorFixture f;
        const QString a = f.add("Artist A - Song one.mp3", taggedFile());
        const QString b = f.add("Artist B - Song two.mp3", taggedFile());
        f.open(2);
        QVERIFY(f.get<QComboBox>("cmbGenre", 2)->findText(QStringLiteral("<Keep>")) >= 0);
        QCOMPARE(f.field("txtArtist", 2)->text(), QStringLiteral("<Keep>"));
        f.field("txtSongTitle", 2)->setText(QStringLiteral("<UC><Original></UC>"));
        f.field("txtAlbum", 2)->setText(QStringLiteral("<NamePart(\"-\",2,1)>"));
        f.field("txtArtist", 2)->setText(QStringLiteral("Literal"));
        f.field("txtComposer", 2)->setText(QStringLiteral("<Keep> & friends"));
        auto* genre = f.get<QComboBox>("cmbGenre", 2);
        genre->setCurrentIndex(genre->findText(QStringLiteral("<Delete>")));
        f.get<QCheckBox>("chkID3v1")->click();
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("<Delete>"));
        f.get<QRadioButton>("optPrompt", 2)->setChecked(true);
        f.button("cmdApply")->click();

        QVERIFY(!FormLoader::loaded<frmID3Data>());
        QVERIFY(f.prompt.requests().empty());
        for (const auto& [path, album] :
            {std::pair {a, QStringLiteral("Song one")}, {b, QStringLiteral("Song two")}}) {
            const clsMP3Infos saved = EditorFixture::read(path);
            QVERIFY(!saved.boolID3v1());
            QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("OLD V2"));
            QCOMPARE(saved.ID3_Album_v2(), album);
            QCOMPARE(saved.ID3_Artist_v2(), QStringLiteral("Literal"));
            QCOMPARE(saved.ID3_Composer(), QStringLiteral("Composer & friends"));
            QCOMPARE(saved.ID3_Elements(ID3Element::Genre), QStringLiteral("(255)"));
        }
    }

    // A run of a template over all files meets a song holding what a save over it could not set
    // right and has not said: the run saves it with the others and says at its end, once, what
    // was left of it; the other songs are saved without a word, and a later save says nothing.
    void aRunOverAllFilesSaysWhatASaveOverLeftOfASong()
    {
        EditorFixture f;
        const QString song = f.add(songName(0), taggedFile());
        leaveFirstSongWrittenOverUntold(f.dir.path());
        if (QTest::currentTestFailed())
            return;
        const QString a = f.add("a.mp3", taggedFile());
        const QString b = f.add("b.mp3", taggedFile());
        f.paths = QStringList {song, a, b};
        // The report comes once every song is saved, the last one too.
        bool lastSavedFirst = false;
        f.prompt.whenAsked
            = [&lastSavedFirst, b] { lastSavedFirst = EditorFixture::read(b).ID3_SongTitle_v2() == u"Run"; };
        f.open(2);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("Run"));
        f.field("txtSongTitle", 2)->setText(QStringLiteral("Run"));
        f.get<QRadioButton>("optPrompt", 2)->setChecked(true);
        f.button("cmdApply")->click();

        QVERIFY(!FormLoader::loaded<frmID3Data>());
        QCOMPARE(f.prompt.askedTexts(), QStringList {savedOverLeft(song)});
        QVERIFY(lastSavedFirst);
        for (const QString& path : f.paths) {
            const clsMP3Infos saved = EditorFixture::read(path);
            QCOMPARE(saved.cutOffSave(), FinishedContents::State::Whole);
            QCOMPARE(saved.ID3_SongTitle_v1(), QStringLiteral("Run"));
            QCOMPARE(saved.ID3_SongTitle_v2(), QStringLiteral("Run"));
            QVERIFY2(!readFile(path).contains("Kalvo save end\n"), qPrintable(path));
        }
        clsMP3Infos again = EditorFixture::read(song);
        again.setID3_SongTitle(QStringLiteral("Again"));
        QVERIFY(again.updateFileInfos(true, true));
        QVERIFY(!again.writtenOverLeft().any());
    }

    void closingTheWindowStopsAnAutomaticRunAfterTheFileInProgress()
    {
        EditorFixture f;
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            f.add(QString::fromLatin1(name), taggedFile());
        frmID3Data& window = f.open(2);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("Run"));
        f.get<QRadioButton>("optPrompt", 2)->setChecked(true);
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        f.button("cmdApply")->click();
        QVERIFY(!FormLoader::loaded<frmID3Data>());
        QCOMPARE(EditorFixture::read(f.paths[0]).ID3_SongTitle_v1(), QStringLiteral("Run"));
        QCOMPARE(EditorFixture::read(f.paths[1]).ID3_SongTitle_v1(), QStringLiteral("Run"));
        QCOMPARE(EditorFixture::read(f.paths[2]).ID3_SongTitle_v1(), QStringLiteral("Old v1"));
    }

    void runsATemplateFileByFileAndReturnsToIt()
    {
        EditorFixture f;
        const QString a = f.add("a.mp3", taggedFile());
        f.add("b.mp3", taggedFile());
        frmID3Data& window = f.open(2);
        f.field("txtSongTitle", 1)->setText(QStringLiteral("<Keep>!"));
        f.button("cmdApply")->click();
        QCOMPARE(window.intMode, 0);
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("Old v1!"));
        QVERIFY(f.button("cmdUpdate")->isEnabled());
        f.button("cmdUpdate")->click();
        QCOMPARE(EditorFixture::read(a).ID3_SongTitle_v1(), QStringLiteral("Old v1!"));
        // A second save of the same file starts from what the file now holds.
        f.button("cmdUpdate")->click();
        QCOMPARE(EditorFixture::read(a).ID3_SongTitle_v2(), QStringLiteral("Old v2"));

        f.button("cmdFileNext")->click();
        QVERIFY(f.prompt.requests().empty());
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("Old v1!"));
        f.button("cmdSettings")->click();
        QCOMPARE(window.intMode, 2);
        QCOMPARE(f.field("txtSongTitle", 1)->text(), QStringLiteral("<Original>!"));
        QCOMPARE(f.field("txtArtist", 2)->text(), QStringLiteral("<Keep>"));
    }

    // A template field's colour is the same in every theme and every dialog colour, so its
    // text's must be too: the tags' frames hand the dialog's text colour on to their fields,
    // and a dark theme's near-white vanished on the light green. A tag switched off disables
    // its fields, which keep their colour and so their ink.
    void writesATemplateFieldInAnInkOfItsColourInEveryTheme_data()
    {
        QTest::addColumn<QPalette>("theme");
        QTest::addColumn<std::int32_t>("dialogText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("fill");
        // The theme's button text, as the options' reset chooses it with the button face.
        const auto themeText = static_cast<std::int32_t>(0x80000012);
        for (const auto& [name, theme] : {std::pair {"light", lightPalette()}, {"dark", darkPalette()}}) {
            QTest::addRow("%s/kept", name) << theme << themeText << "<Keep>" << QColor(100, 255, 100);
            QTest::addRow("%s/deleted", name) << theme << themeText << "<Delete>" << QColor(255, 0, 0);
            QTest::addRow("%s/other", name) << theme << themeText << "Literal" << QColor(255, 255, 0);
            QTest::addRow("%s/tag off", name) << theme << themeText << QString() << QColor(255, 0, 0);
        }
        QTest::newRow("light/kept, white dialog text")
            << lightPalette() << std::int32_t(0xFFFFFF) << "<Keep>" << QColor(100, 255, 100);
    }

    void writesATemplateFieldInAnInkOfItsColourInEveryTheme()
    {
        QFETCH(QPalette, theme);
        QFETCH(std::int32_t, dialogText);
        QFETCH(QString, text);
        QFETCH(QColor, fill);
        const auto restore = qScopeGuard([] { QApplication::setPalette(lightPalette()); });
        QApplication::setPalette(theme);
        EditorFixture f;
        appState().lngDlgBackColor = static_cast<std::int32_t>(0x8000000F);
        appState().lngDlgForeColor = dialogText;
        f.add("a.mp3", taggedFile());
        f.open(2);
        QLineEdit* field = f.field("txtSongTitle", 1);
        if (text.isEmpty())
            f.get<QCheckBox>("chkID3v1")->click();
        else
            field->setText(text);
        QCOMPARE(field->isEnabled(), !text.isEmpty());
        const TextOnFill measured = textOnFill(field);
        QCOMPARE(measured.fill, fill);
        QVERIFY2(measured.contrast >= 4.5, qPrintable(QString::number(measured.contrast)));
    }

    void thePickerPreviewsPresetsAndWritesANamePart()
    {
        EditorFixture f;
        f.add("Artist - Title.mp3", taggedFile());
        f.add("Other - Song - Live.mp3", taggedFile());
        QLineEdit target;
        target.setText(QStringLiteral("<NamePart(\", \",2,0)>"));
        auto& picker = FormLoader::load<frmSelNamePart>();
        picker.colFiles = f.paths;
        picker.TargetControl = &target;
        picker.show();
        auto* separator = picker.controls().get<QLineEdit>(u"txtSeparator");
        auto* result = picker.controls().get<QLineEdit>(u"txtResult");
        QCOMPARE(separator->text(), QStringLiteral(", "));
        QCOMPARE(picker.controls().get<QComboBox>(u"cmbPartCount")->currentText(), QStringLiteral("2"));
        QCOMPARE(result->text(), QString());

        separator->setText(QStringLiteral("-"));
        QCOMPARE(result->text(), QStringLiteral(" Title"));
        picker.controls().get<QCheckBox>(u"chkRemoveBlanks")->click();
        QCOMPARE(result->text(), QStringLiteral("Title"));
        picker.controls().get<QScrollBar>(u"VScroll1")->setValue(2);
        QCOMPARE(picker.controls().get<QLineEdit>(u"txtFileName")->text(),
            QStringLiteral("Other - Song - Live.mp3"));
        QCOMPARE(result->text(), QStringLiteral("Song"));

        separator->clear();
        QTest::keyClicks(separator, QStringLiteral("a/b\"|:?*<>c"));
        QCOMPARE(separator->text(), QStringLiteral("abc"));
        QTest::keyClicks(separator, QStringLiteral("defghijkl"));
        QCOMPARE(separator->text().size(), 10);
        separator->clear();
        QVERIFY(!picker.controls().get<QPushButton>(u"cmdOK")->isEnabled());
        separator->setText(QStringLiteral(" - "));
        picker.controls().get<QPushButton>(u"cmdOK")->click();
        QCOMPARE(target.text(), QStringLiteral("<NamePart(\" - \",2,1)>"));
    }

    void thePickerStartsWithItsDefaultsForOtherValues()
    {
        EditorFixture f;
        f.add("a.mp3", taggedFile());
        QLineEdit target;
        target.setText(QStringLiteral("<Keep>"));
        auto& picker = FormLoader::load<frmSelNamePart>();
        picker.colFiles = f.paths;
        picker.TargetControl = &target;
        picker.show();
        QCOMPARE(picker.controls().get<QLineEdit>(u"txtSeparator")->text(), QStringLiteral("-"));
        QCOMPARE(picker.controls().get<QComboBox>(u"cmbPartCount")->currentText(), QStringLiteral("1"));
        QVERIFY(!picker.controls().get<QCheckBox>(u"chkRemoveBlanks")->isChecked());
        picker.controls().get<QPushButton>(u"cmdCancel")->click();
        QCOMPARE(target.text(), QStringLiteral("<Keep>"));
    }

    // Every caption is shown whole in both languages, in each mode and in the picker.
    void nothingIsCutOffInAnyLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("mode");
        for (const char* language : {"English.lng", "Deutsch.lng"}) {
            for (int mode : {1, 2, 3})
                QTest::addRow("%s/%s", language,
                    mode == 3       ? "picker"
                        : mode == 1 ? "edit"
                                    : "template")
                    << QString::fromLatin1(language) << mode;
        }
    }
    void nothingIsCutOffInAnyLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, mode);
        EditorFixture f;
        appState().strLngFile = appState().strAppPath + language;
        f.add("Artist - Title.mp3", taggedFile());
        QWidget* window = &f.open(mode == 3 ? 2 : mode);
        if (mode == 3) {
            QLineEdit target;
            auto& picker = FormLoader::load<frmSelNamePart>();
            picker.colFiles = f.paths;
            picker.TargetControl = &target;
            picker.show();
            window = &picker;
        }
        QApplication::processEvents();
        QStringList cut;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const bool shows = qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)
                || qobject_cast<QGroupBox*>(control);
            if (shows && control->isVisibleTo(window)
                && control->width() < control->minimumSizeHint().width())
                cut.append(control->objectName());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u' ')));
        const QString folder = qEnvironmentVariable("KALVO_GRAB_DIR");
        if (!folder.isEmpty())
            window->grab().save(
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, QString(QTest::currentDataTag()).replace(u'/', u'-'), window->objectName()));
    }
};

QTEST_MAIN(TestFrmID3Data)
#include "test_frmID3Data.moc"
