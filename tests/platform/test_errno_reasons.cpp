// The reason a failed system call gives the user: the common ones in the chosen language, any
// other in the system's own words behind a fixed, untranslated prefix.
#include <cerrno>
#include <cstring>

#include <QTest>

#include "app/AppState.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "support/TableRow.h"

using namespace kalvo;
using test::addRow;

namespace {

// The macro has to expand to a string literal, since it is joined with the file name at compile
// time.
const QString German = QStringLiteral(KALVO_RESOURCES "/Deutsch.lng");
const QString English = QStringLiteral(KALVO_RESOURCES "/English.lng");

// Selects the language through the global state and then builds the error, so one test can ask for
// the same errno in several languages. The setting stays in place after the return, until the next
// call or cleanup().
Error errorIn(const QString& languageFile, int errnum)
{
    appState().strLngFile = languageFile;
    return errorFromErrno(errnum, QStringLiteral("/disk/song.mp3"));
}

} // namespace

// The rows pair an errno with the class and wording expected of it, and errorIn() produces the
// actual error. The number is passed as an argument, so no system call has to fail for a test.
class TestErrnoReasons final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // init() runs before each data row. The state is shared by the whole process and errorIn()
        // changes it, so a row must not start with what the previous one left.
        resetAppState();
        clearIniCache();
    }

    // Runs after a failed row too, so the last language chosen does not outlive it.
    void cleanup() { appState().strLngFile.clear(); }

    void commonReasonsReadInTheChosenLanguage_data()
    {
        QTest::addColumn<int>("errnum");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        addRow("read-only disk", EROFS, ErrorCode::PathAccess,
            QStringLiteral("Das Laufwerk ist schreibgeschützt"), QStringLiteral("The disk is read-only"));
        addRow("no permission/access", EACCES, ErrorCode::PathAccess,
            QStringLiteral("Der Zugriff ist nicht erlaubt"), QStringLiteral("Access is not permitted"));
        // EPERM and EACCES are distinct numbers that share one wording and class, as do ENOENT and
        // ENOTDIR below; each needs its own row to show that it is mapped.
        addRow("no permission/operation", EPERM, ErrorCode::PathAccess,
            QStringLiteral("Der Zugriff ist nicht erlaubt"), QStringLiteral("Access is not permitted"));
        addRow("disk full", ENOSPC, ErrorCode::Other, QStringLiteral("Das Laufwerk ist voll"),
            QStringLiteral("The disk is full"));
        addRow("quota exceeded", EDQUOT, ErrorCode::Other,
            QStringLiteral("Das Speicherkontingent ist überschritten"),
            QStringLiteral("The disk quota is exceeded"));
        addRow("missing/file", ENOENT, ErrorCode::PathAccess,
            QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden"),
            QStringLiteral("The file or folder does not exist"));
        addRow("missing/folder on the way", ENOTDIR, ErrorCode::PathAccess,
            QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden"),
            QStringLiteral("The file or folder does not exist"));
        // An existing target has a class of its own, apart from the other path errors.
        addRow("exists", EEXIST, ErrorCode::TargetExists,
            QStringLiteral("Eine Datei oder ein Ordner dieses Namens ist bereits vorhanden"),
            QStringLiteral("A file or folder of that name exists already"));
        addRow("name too long", ENAMETOOLONG, ErrorCode::PathAccess, QStringLiteral("Der Name ist zu lang"),
            QStringLiteral("The name is too long"));
        addRow("busy", EBUSY, ErrorCode::PathAccess,
            QStringLiteral("Die Datei oder das Gerät wird gerade verwendet"),
            QStringLiteral("The file or device is in use"));
        addRow("input/output", EIO, ErrorCode::Other,
            QStringLiteral("Es ist ein Ein-/Ausgabefehler aufgetreten"),
            QStringLiteral("An input or output error occurred"));
    }

    // The same reason in German, in English, and with no language file at all, its class and
    // path untouched by the language.
    void commonReasonsReadInTheChosenLanguage()
    {
        QFETCH(int, errnum);
        QFETCH(ErrorCode, code);
        QFETCH(QString, german);
        QFETCH(QString, english);
        const Error inGerman = errorIn(German, errnum);
        QCOMPARE(inGerman.message, german);
        QCOMPARE(inGerman.code, code);
        QCOMPARE(inGerman.path, QStringLiteral("/disk/song.mp3"));
        QCOMPARE(errorIn(English, errnum).message, english);
        // Without a language file the wording must equal that of English.lng. A text changed in
        // one place but not in the other fails here or in the line above.
        QCOMPARE(errorIn(QString(), errnum).message, english);
    }

    void otherReasonsKeepTheSystemsWordsBehindAFixedPrefix_data()
    {
        QTest::addColumn<int>("errnum");
        QTest::addColumn<ErrorCode>("code");
        addRow("file too large", EFBIG, ErrorCode::Other);
        addRow("across devices", EXDEV, ErrorCode::Other);
        // The class does not depend on having a translated wording: ENOTEMPTY is classed like
        // EEXIST, and ETXTBSY below like EBUSY, though both keep the system's text.
        addRow("folder not empty", ENOTEMPTY, ErrorCode::TargetExists);
        addRow("program running", ETXTBSY, ErrorCode::PathAccess);
        addRow("no such errno", 4242, ErrorCode::Other);
    }

    void otherReasonsKeepTheSystemsWordsBehindAFixedPrefix()
    {
        QFETCH(int, errnum);
        QFETCH(ErrorCode, code);
        // Asking strerror here keeps the test independent of the system's wording. The text is
        // copied into a QString at once, because a later strerror call may overwrite the buffer.
        const QString systemWords = QString::fromLocal8Bit(std::strerror(errnum));
        // With an empty text, the prefix alone would satisfy the comparison below.
        QVERIFY(!systemWords.isEmpty());
        const Error inGerman = errorIn(German, errnum);
        QCOMPARE(inGerman.message, QStringLiteral("System text: ") + systemWords);
        QCOMPARE(inGerman.code, code);
        QCOMPARE(errorIn(QString(), errnum).message, inGerman.message);
    }
};

QTEST_GUILESS_MAIN(TestErrnoReasons)
#include "test_errno_reasons.moc"
