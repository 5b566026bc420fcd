/*
 * Provokes failures in calls of the platform, engine, media and tools code, and checks that each
 * returned message has the wording of the language in force. A table pairs a key of the language
 * file's "FileMessages" section with a function that brings the failure about in the test's own
 * folder. Each table entry runs with German, with no language file and with a file that lacks the
 * section. The language file is global state, so the order counts: the test reads the English text
 * first, then sets the language under test, then makes the failure.
 */
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>

#include <QFile>
#include <QTest>

#include "app/AppState.h"
#include "app/language.h"
#include "engine/new_name_check.h"
#include "engine/rename_history.h"
#include "media/clsMP3Infos.h"
#include "platform/file_metadata.h"
#include "platform/file_operations.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/rewrite/detail/rewrite_record.h"
#include "platform/rewrite/file_rewrite.h"
#include "platform/short_name.h"
#include "platform/text_codec.h"
#include "support/ScriptedFileHandler.h"
#include "support/TestDir.h"
#include "tools/FakeFileListRows.h"
#include "tools/file_attributes.h"
#include "tools/listed_file_deletion.h"

using namespace kalvo;
using kalvo::test::TestDir;

namespace {

// A reason made to happen, and the values its text is filled with.
struct Made {
    // Empty when the call succeeded. The test then fails the row, except for "TimeNotStorable",
    // which it skips.
    std::optional<Error> error;
    QStringList values;
};

// One row of the table. The key says which text is expected, and the function must fail for just
// that reason, since the whole message is compared.
struct Case {
    const char* name;
    const char* key;
    // Runs after the language under test is set, so the message is made in that language.
    std::function<Made(const TestDir&)> make;
};

// Returns an empty path when the pipe cannot be made.
QString makeFifo(const TestDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Keeps just the error, whatever the call would have returned. The values stay empty, so a case
// whose text has placeholders must fill them in itself, as the settings key case does.
template<typename T> Made fromResult(const Result<T>& result)
{
    return {result ? std::nullopt : std::optional(result.error()), {}};
}

// A report without a failure gives a null pointer and so an empty error. The error is copied out
// because the report may be a temporary that ends with the calling statement.
Made firstFailure(const FileOperationReport& report)
{
    const ItemReport* failure = report.firstFailure();
    return {failure ? std::optional(failure->error) : std::nullopt, {}};
}

// The first failure of a real batch.
Made firstFailure(const FileOperationRequest& request)
{
    test::ScriptedFileHandler handler;
    return firstFailure(runFileOperation(request, handler));
}

// Builds a request with one source. Deletions leave the targets empty; the copy cases pass one
// target each.
FileOperationRequest batchRequest(
    FileOperationKind kind, const QString& source, const QStringList& targets = {})
{
    FileOperationRequest request;
    request.kind = kind;
    request.sources = {source};
    request.targets = targets;
    request.sourceNames = SourceNames::Literal;
    return request;
}

const QList<Case>& cases()
{
    // Built on the first call and kept until the program ends, so an index put into a data row
    // still finds the same case, and references to a case stay valid.
    static const QList<Case> all {
        {"folder that cannot be created", "FolderNotCreated",
            [](const TestDir& dir) { return fromResult(createFolder(dir.createFile("plain") + "/sub")); }},
        {"times of a folder", "NotARegularFile",
            [](const TestDir& dir) { return fromResult(readFileStamps(dir.path())); }},
        {"time before 1901", "TimeNotStorable",
            [](const TestDir& dir) {
                // Counted in seconds from 1970, this lies in late 1874. A signed 32-bit time goes
                // down to -2'147'483'648, in December 1901, so a file system with such times
                // cannot hold it. One with wider times can, and then no error comes and the row is
                // skipped.
                return fromResult(
                    writeFileStamp(dir.createFile("old"), FileStamp::Modification, -3'000'000'000));
            }},
        {"pipe to the trash", "ItemNotARegularFile",
            [](const TestDir& dir) {
                return firstFailure(batchRequest(FileOperationKind::Delete, makeFifo(dir, "pipe")));
            }},
        {"folder copied into itself", "FolderIntoItself",
            [](const TestDir& dir) {
                // The one file brings both folders into being. The target "outer/inner" lies
                // inside the source "outer", so the copy would have to contain itself.
                dir.createFile("outer/inner/a.txt");
                return firstFailure(batchRequest(
                    FileOperationKind::Copy, dir.filePath("outer"), {dir.filePath("outer/inner")}));
            }},
        {"file copied onto itself", "SourceIsTarget",
            [](const TestDir& dir) {
                // The target is the path of the file itself. PerItem makes it the name of the copy
                // and not a folder to copy into, so source and target are one path.
                const QString file = dir.createFile("song.mp3", "x");
                FileOperationRequest request = batchRequest(FileOperationKind::Copy, file, {file});
                request.targetMode = TargetMode::PerItem;
                return firstFailure(request);
            }},
        {"file copied onto a folder", "TargetOfOtherKind",
            [](const TestDir& dir) {
                // Here the target is the folder "into", so the copy of the plain file "same" would
                // become "into/same", where a folder of that name already stands.
                dir.createFile("into/same/a.txt");
                return firstFailure(
                    batchRequest(FileOperationKind::Copy, dir.createFile("same"), {dir.filePath("into")}));
            }},
        {"settings key that cannot be stored", "NameNotStorable",
            [](const TestDir& dir) {
                // An equals sign ends the key in a settings line: "a=b=v" would read back as key
                // "a" with the value "b=v". The text names the section and the key, so both are
                // given as values in that order.
                Made made = fromResult(writeProfileString(dir.filePath("s.ini"), "Sec", "a=b", "v"));
                made.values = {"Sec", "a=b"};
                return made;
            }},
        {"settings in a pipe", "NotARegularFile",
            [](const TestDir& dir) {
                // Opening a pipe for reading waits for a writer, and none comes here, so the
                // refusal has to rest on the kind of the file.
                return fromResult(writeProfileString(makeFifo(dir, "s.ini"), "Sec", "key", "v"));
            }},
        {"binary list", "NotATextFile",
            [](const TestDir& dir) {
                // The length 4 is needed: without it the array would end at the zero byte and hold
                // just "a", which is plain text.
                return fromResult(
                    readBoundedTextLines(dir.createFile("list.txt", QByteArray("a\0b\n", 4)), 100));
            }},
        {"list that fails as it is read", "ReasonInputOutput",
            [](const TestDir&) { return fromResult(readBoundedTextLines("/proc/self/mem", 100)); }},
        {"short name of a missing file", "FileMissing",
            [](const TestDir& dir) { return fromResult(getShortName(dir.filePath("gone.txt"))); }},
        {"new name with a slash", "NewNameSlash",
            [](const TestDir& dir) { return fromResult(checkNewName(dir.path(), "a/b")); }},
        {"history that is a folder", "HistoryNotAFile",
            [](const TestDir& dir) { return fromResult(readHistoryData(dir.path())); }},
        {"hidden attribute of a dot name", "DotNameHidden",
            [](const TestDir& dir) {
                test::FakeFileListRows rows;
                rows.addRow(dir.createFile(".dot"));
                AttributeModes modes;
                // A leading dot is what hides a file on Unix, so clearing the attribute cannot be
                // done while the name stays.
                modes.hidden = AttributeMode::Clear;
                const QList<Error> problems = applyFileAttributes(rows, modes, {});
                return Made {problems.isEmpty() ? std::nullopt : std::optional(problems.front()), {}};
            }},
        {"song that is read-only", "SaveReadOnly",
            [](const TestDir& dir) {
                const QString song = dir.createFile("song.mp3", "ID3");
                QFile::setPermissions(song, QFile::ReadOwner);
                // The callback reports success without writing, so the error can only come from
                // rewriteUserFile itself. The next two cases use the same callback for the same
                // reason.
                return fromResult(
                    rewriteUserFile(song, [](int, NewFileContents&) { return Result<void>(); }));
            }},
        {"song another program is saving", "SaveRival",
            [](const TestDir& dir) {
                // A flock lock belongs to the open file, not to the process, so this second handle
                // blocks the rewrite as another program would. It must stay open until the rewrite
                // has returned; its destructor then releases the lock.
                const QString song = dir.createFile("song.mp3", "ID3");
                QFile rival(song);
                // Without the lock there is no rival, so the empty result makes the row fail
                // instead of testing something else.
                if (!rival.open(QIODevice::ReadWrite) || ::flock(rival.handle(), LOCK_EX) != 0)
                    return Made {};
                return fromResult(
                    rewriteUserFile(song, [](int, NewFileContents&) { return Result<void>(); }));
            }},
        {"song whose cut-off save was cut short since", "SaveCutOffDamaged",
            [](const TestDir& dir) {
                // The song starts with a rewrite header in the stage Staged that carries the
                // number 5000, but only 1000 bytes follow it.
                const QString song = dir.createFile("song.mp3",
                    detail::encodeHeader({detail::newRewriteId(), detail::HeaderFields::Stage::Staged, 5000})
                        + QByteArray(1000, 'a'));
                return fromResult(
                    rewriteUserFile(song, [](int, NewFileContents&) { return Result<void>(); }));
            }},
        {"song changed since it was read", "TagsFileChanged",
            [](const TestDir& dir) {
                // The file has 3128 bytes when its infos are read and 4000 when they are to be
                // written. The sizes differ, so the change shows even if both writes fall within
                // one tick of the file time.
                const QString song
                    = dir.createFile("song.mp3", QByteArray(3000, '\0') + QByteArray(128, 'x'));
                clsMP3Infos info;
                info.setFilePath(song);
                info.getFileInfos();
                dir.createFile("song.mp3", QByteArray(4000, '\0'));
                return fromResult(info.updateFileInfos(true, true));
            }},
        {"listed file that became a folder", "PathIsFolderNow",
            [](const TestDir& dir) {
                dir.createFile("was a file/a.txt");
                test::FakeFileListRows rows;
                rows.addRow(dir.filePath("was a file"));
                // The callback stands in for the real deletion and returns an empty report. A
                // failure in the result therefore comes from the check in deleteListedFiles, and
                // nothing reaches the trash.
                const ListedDeletion deletion = deleteListedFiles(rows, DeleteMode::Trash,
                    [](const FileOperationRequest&) { return FileOperationReport {}; });
                return firstFailure(deletion.report);
            }},
    };
    return all;
}

QString shippedFile(const QString& name)
{
    return QStringLiteral(KALVO_RESOURCES "/") + name;
}

} // namespace

class TestFileMessages : public QObject {
    Q_OBJECT

private slots:
    // Runs before each row. Without the emptied cache a row could see lines of a language or
    // settings file that an earlier row had read.
    void init()
    {
        resetAppState();
        clearIniCache();
    }

    // The path may name a file in the row's own folder, and that folder object is gone once the
    // test function returns.
    void cleanup() { appState().strLngFile.clear(); }

    // Gives three rows for each case. "older.lng" is only a marker here, because the folder for
    // that file does not exist until the test runs.
    void reasonsReadInTheChosenLanguage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("language");
        for (qsizetype i = 0; i < cases().size(); ++i) {
            const Case& reason = cases()[i];
            QTest::addRow("German/%s", reason.name) << int(i) << shippedFile("Deutsch.lng");
            QTest::addRow("no language file/%s", reason.name) << int(i) << QString();
            QTest::addRow("file without the texts/%s", reason.name) << int(i) << QStringLiteral("older.lng");
        }
    }

    // With German chosen a reason reads in German; with no language file, or one that lacks the
    // platform's sentences, it reads as the English file has it, never empty.
    void reasonsReadInTheChosenLanguage()
    {
        QFETCH(int, index);
        QFETCH(QString, language);
        const Case& reason = cases()[index];
        TestDir dir;
        // The English text is looked up before the language under test is set, since getLngText
        // reads from the file named here. It is both the expected fallback and the text that
        // German must differ from.
        appState().strLngFile = shippedFile("English.lng");
        const QString key = QString::fromLatin1(reason.key);
        const QString english = getLngText("FileMessages", key);
        QVERIFY2(!english.isEmpty(), reason.key);

        // Replaces the marker with the path of a real file, which has a name and one message but
        // no "FileMessages" section.
        if (language == u"older.lng")
            language = dir.createFile(
                language, "[Main]\r\nlngname=Older\r\n\r\n[Messages]\r\nMsgStat04=Ready\r\n");
        appState().strLngFile = language;
        const Made made = reason.make(dir);
        if (!made.error && key == u"TimeNotStorable")
            QSKIP("the file system stores times before 1901");
        QVERIFY2(made.error, "the reason did not happen");

        // The German text can be looked up now because strLngFile still names the German file. For
        // the other two languages the expected text is the English one read earlier, filled with
        // the same values.
        const QString expected = language.endsWith(u"Deutsch.lng")
            ? getLngTextList("FileMessages", key, made.values)
            : fillPlaceholderList(english, made.values);
        QCOMPARE(made.error->message, expected);
        // If the German file lacked the key, both sides of the comparison above could fall back to
        // English and agree. This catches that.
        if (language.endsWith(u"Deutsch.lng"))
            QVERIFY(made.error->message != fillPlaceholderList(english, made.values));
    }
};

QTEST_GUILESS_MAIN(TestFileMessages)
#include "test_file_messages.moc"
