/*
 * Runs the update check from building the query address to starting the installer, against a local
 * HTTP server. A test sets what the fixture's server replies, calls runCheck() and then looks at
 * the returned installer path, the messages asked, the requests received and the files left in the
 * data directory. runCheck() takes an optional callback that acts on the results window, and an
 * empty path means that nothing is to be started. The signers live for the whole test class, the
 * fixture for one test or data row.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppState.h"
#include "app/language.h"
#include "app/ui/frmAutoUpdate.h"
#include "app/update_check.h"
#include "support/ScriptedPrompt.h"
#include "support/UpdateFixture.h"

using namespace kalvo;
using namespace kalvo::test;

// Lets Qt Test keep a whole server reply as a column value; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(kalvo::test::LocalHttpServer::Reply)

namespace {

// Looks expected messages up by key through the program's own text lookup, so the tests don't
// depend on their wording.
QString message(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}

} // namespace

class TestUpdateCheck final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_maker = std::make_unique<TestSigner>(QStringLiteral("ZQ-Software <maker@example.invalid>"));
        m_stranger = std::make_unique<TestSigner>(QStringLiteral("Someone Else <other@example.invalid>"));
        // A failure here makes Qt Test skip the test functions, which would mean little without a
        // working key.
        QVERIFY(!m_maker->publicKeyRing().isEmpty());
    }
    void cleanupTestCase()
    {
        m_maker.reset();
        m_stranger.reset();
    }
    void init()
    {
        resetAppState();
        m_fixture = std::make_unique<UpdateFixture>(*m_maker);
    }
    void cleanup()
    {
        // Windows go first, while the server and the directories of the fixture still exist.
        FormLoader::unloadAll();
        m_fixture.reset();
    }

    void fetchesOnlyHttpsAndPlainHttpOnTheMachineItself_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://zq-software.example/x" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http on another loopback") << "http://127.1.2.3/x" << true;
        QTest::newRow("http on localhost") << "http://localhost/x" << true;
        QTest::newRow("http elsewhere") << "http://zq-software.example/x" << false;
        // This host is a domain name that merely begins like the loopback address; comparing only
        // the start of the text would let it through.
        QTest::newRow("loopback look-alike") << "http://127.0.0.1.example.invalid/x" << false;
        QTest::newRow("ftp") << "ftp://zq-software.example/x" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("no address") << "" << false;
    }
    void fetchesOnlyHttpsAndPlainHttpOnTheMachineItself()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(isFetchAllowed(QUrl(address)), allowed);
    }

    void queryCarriesVersionDigitsAndEncodesEveryValue()
    {
        // Zeros fill the gaps between the parts, so 3, 2 and 15 give seven digits and not "3215".
        QCOMPARE(updateVersionDigits(3, 2, 15), QStringLiteral("3020015"));
        // The base address ends in a slash, and the result must still have just one before
        // "downloads". In the language name "&" would begin another parameter and "#" would cut
        // the query off, so both must arrive encoded.
        const QUrl query = updateQueryAddress(QStringLiteral("https://zq.example/"), QStringLiteral("Kalvo"),
            QStringLiteral("3020015"), QStringLiteral("Deutsch & Co #1+?"));
        QCOMPARE(query.toString(QUrl::FullyEncoded),
            QStringLiteral("https://zq.example/downloads/autoupdate/autoupdate.php"
                           "?AppName=Kalvo&AppVersion=3020015&lng=Deutsch%20%26%20Co%20%231%2B%3F"));
    }

    void answersWithoutUpdateAreTold_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        const QByteArray head = "[UpdateInfo]\r\nUpdateAvailable=";
        // "+" binds tighter than "<<", so head and value are joined into one answer before they
        // enter the column.
        QTest::newRow("no") << 200 << head + "no\r\n"
                            << "msgNoUpdates";
        QTest::newRow("NO in capitals") << 200 << head + "NO\r\n"
                                        << "msgNoUpdates";
        QTest::newRow("empty value") << 200 << head + "\r\n"
                                     << "msgNoConnection";
        QTest::newRow("other value") << 200 << head + "maybe\r\n"
                                     << "msgNoConnection";
        QTest::newRow("server error") << 500 << head + "no\r\n"
                                      << "msgNoConnection";
        // Status 0 is no HTTP status but tells the test to stop the server, so that no connection
        // is possible.
        QTest::newRow("server down") << 0 << QByteArray() << "msgNoConnection";
    }
    void answersWithoutUpdateAreTold()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        UpdateFixture& f = *m_fixture;
        f.setSettings(f.server.base(), QStringLiteral("Deutsch & Co"));
        if (status == 0)
            f.server.stop();
        else
            f.server.serve(QString::fromLatin1(UpdateFixture::QueryPath), {status, answer});
        // Has to exist before the check runs, because it collects the messages the check raises.
        ScriptedPrompt prompt;

        QVERIFY(f.runCheck().isEmpty());
        QVERIFY(!f.resultsShown);
        QCOMPARE(prompt.askedTexts(), QStringList {message(qPrintable(expected))});
        QCOMPARE(prompt.asked.front().title, message("msgCapAttention"));
        // The stored answer must be gone after the check, whatever it said.
        QVERIFY(!QFile::exists(updateInfoPath()));
        if (status != 0) {
            // A stopped server records nothing, so requests are compared only if it ran. The
            // two-argument arg() fills the two lowest markers, %1 and %2, and leaves the encoded
            // %20 and %26 alone.
            QCOMPARE(f.server.requests,
                QStringList {QStringLiteral("%1?AppName=Kalvo&AppVersion=%2&lng=Deutsch%20%26%20Co")
                                 .arg(QLatin1String(UpdateFixture::QueryPath),
                                     updateVersionDigits(
                                         KALVO_VERSION_MAJOR, KALVO_VERSION_MINOR, KALVO_VERSION_BUILD))});
        }
    }

    void plainHttpServerIsNeverAsked()
    {
        UpdateFixture& f = *m_fixture;
        f.setSettings(QStringLiteral("http://zq-software.example"), QStringLiteral("English"));
        ScriptedPrompt prompt;
        QVERIFY(f.runCheck().isEmpty());
        QCOMPARE(prompt.askedTexts(), QStringList {message("msgNoConnection")});
        // An empty list means the address was refused before the fetch program was even started.
        QVERIFY(f.fetchRuns().isEmpty());
    }

    void resultsShowTheOffersAndTheSecondButtonStartsNothing_data()
    {
        QTest::addColumn<QByteArray>("offers");
        QTest::addColumn<bool>("withDescription");
        QTest::addColumn<bool>("withSecond");
        QTest::newRow("both offers") << QByteArray(
            "UpdateInfo=The new version\r\nOptUpdateURL=https://x.example/"
            "extra\r\nOptUpdateName=Extras\r\nOptUpdateInfo=More\r\n")
                                     << true << true;
        // An empty UpdateInfo must hide the description label, and without the Opt entries the
        // second button stays hidden.
        QTest::newRow("one offer without description") << QByteArray("UpdateInfo=\r\n") << false << false;
    }
    void resultsShowTheOffersAndTheSecondButtonStartsNothing()
    {
        QFETCH(QByteArray, offers);
        QFETCH(bool, withDescription);
        QFETCH(bool, withSecond);
        UpdateFixture& f = *m_fixture;
        f.offerUpdate(
            "UpdateURL=https://zq.example/setup.run\r\nUpdateName=Kalvo 2.0\r\nUpdateSize=5000\r\n" + offers);
        ScriptedPrompt prompt;
        // A failed QVERIFY inside the callback leaves only the callback. The flag is set at its
        // end, so it stays false both when a check in there fails and when the window is never
        // shown.
        bool checked = false;
        const QString installer = f.runCheck([&](frmAutoUpdate& window) {
            QPushButton* update = UpdateFixture::button(window, u"cmdUpdate");
            QVERIFY(update->isVisible());
            QCOMPARE(update->text(), QStringLiteral("Kalvo 2.0"));
            QCOMPARE(update->toolTip(), QStringLiteral("https://zq.example/setup.run"));
            // The button carries the offered size as text in its tag and the address in its tool
            // tip.
            QCOMPARE(controlTag(update), QStringLiteral("5000"));
            QCOMPARE(window.controls().get<QLabel>(u"lblUpdateInfo")->isVisible(), withDescription);
            QPushButton* second = UpdateFixture::button(window, u"cmdOptUpdate");
            QCOMPARE(second->isVisible(), withSecond);
            QVERIFY(!window.controls().get<QLabel>(u"lblProgress2")->text().isEmpty());
            QVERIFY(UpdateFixture::button(window, u"cmdCancel")->isVisible());
            if (withSecond) {
                QCOMPARE(second->text(), QStringLiteral("Extras"));
                // The click must neither close the window nor fetch anything; the single fetch
                // counted after the check is the query itself.
                QTest::mouseClick(second, Qt::LeftButton);
                QVERIFY(window.isVisible());
            }
            checked = true;
        });
        QVERIFY(checked);
        QVERIFY(installer.isEmpty());
        QCOMPARE(f.fetchRuns().size(), 1);
        QVERIFY(prompt.asked.empty());
        QVERIFY(!QFile::exists(updateInfoPath()));
    }

    void verifiedInstallerIsLeftToStartAndRuns()
    {
        UpdateFixture& f = *m_fixture;
        f.offerUpdate(f.installerOffer());
        // An old file under the installer's name must be replaced; the comparison of its bytes
        // below would show if it were kept or appended to.
        f.data.createFile(QStringLiteral("update.exe"), "left from an earlier run");
        ScriptedPrompt prompt;
        const QString installer = f.runCheck([](frmAutoUpdate& window) {
            QTest::mouseClick(UpdateFixture::button(window, u"cmdUpdate"), Qt::LeftButton);
        });
        // The check only hands back the path. Starting the installer is a separate call further
        // down, so the marker file must not exist until then.
        QCOMPARE(installer, installerPath());
        QVERIFY(prompt.asked.empty());
        QCOMPARE(f.data.read(QStringLiteral("update.exe")), f.installerBytes);
        QVERIFY(
            f.fetchRuns().last().contains(QStringLiteral("/progresstext=") + message("msgDownloadUpdate")));
        QVERIFY(!QFile::exists(f.marker()));
        QVERIFY(startInstaller(installer));
        // The installer runs as a process of its own, so the test waits for the marker instead of
        // looking once.
        QTRY_VERIFY(QFile::exists(f.marker()));
    }

    void installerThatIsNotTheMakersIsNeverStarted_data()
    {
        // The fault selects what is spoilt below. The told column is true where the download
        // succeeds but the signature check fails, and false where the download itself is refused
        // or incomplete.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("told");
        QTest::newRow("signed by someone else") << "stranger" << true;
        QTest::newRow("changed after signing") << "changed" << true;
        QTest::newRow("no signature") << "unsigned" << true;
        QTest::newRow("key ring missing") << "no key ring" << true;
        QTest::newRow("only 100 bytes") << "small" << false;
        QTest::newRow("download cut off halfway") << "cut" << false;
        QTest::newRow("address in plain http") << "http" << false;
        QTest::newRow("redirected to plain http") << "redirect" << false;
    }
    void installerThatIsNotTheMakersIsNeverStarted()
    {
        QFETCH(QString, fault);
        QFETCH(bool, told);
        UpdateFixture& f = *m_fixture;
        QByteArray offer = f.installerOffer();
        // The stranger signs the very file that is offered, so the signature fits the bytes and
        // only the signer is wrong.
        const QString source = f.data.filePath(QStringLiteral("source/setup.run"));
        if (fault == u"stranger")
            f.server.serve(QStringLiteral("/files/setup.run.sig"), {200, m_stranger->signatureOf(source)});
        else if (fault == u"changed")
            f.server.serve(QStringLiteral("/files/setup.run"), {200, f.installerBytes + "rm -rf ~\n"});
        else if (fault == u"unsigned")
            f.server.serve(QStringLiteral("/files/setup.run.sig"), {404, {}});
        else if (fault == u"no key ring")
            QFile::remove(f.program.filePath(QStringLiteral("update-keyring.gpg")));
        else if (fault == u"small")
            f.server.serve(
                QStringLiteral("/files/setup.run"), {200, f.installerBytes.left(100).leftJustified(100)});
        else if (fault == u"cut")
            f.server.serve(QStringLiteral("/files/setup.run"), {200, f.installerBytes, {}, 120});
        else if (fault == u"http")
            offer.replace(f.server.base().toUtf8(), "http://zq-software.example");
        else if (fault == u"redirect") {
            // Followed, this redirect would reach the real installer on this same server.
            const QString elsewhere = f.server.nonLoopbackBase();
            // Plain HTTP is allowed on loopback, so without another address the redirect would be
            // permitted and the row would prove nothing.
            if (elsewhere.isEmpty())
                QSKIP("this machine has no address besides loopback");
            f.server.serve(
                QStringLiteral("/moved/setup.run"), {302, {}, elsewhere.toUtf8() + "/files/setup.run"});
            // The offer now names the moved path; a request for /files/setup.run can then only
            // come from following the redirect.
            offer.replace("/files/setup.run", "/moved/setup.run");
        }
        f.offerUpdate(offer);
        ScriptedPrompt prompt;
        bool stayedOpen = false;
        const QString installer = f.runCheck([&](frmAutoUpdate& window) {
            QTest::mouseClick(UpdateFixture::button(window, u"cmdUpdate"), Qt::LeftButton);
            // Looks up the loaded window and compares addresses first, so a window that was
            // unloaded or replaced counts as closed.
            stayedOpen = FormLoader::loaded<frmAutoUpdate>() == &window && window.isVisible();
        });
        QVERIFY(installer.isEmpty());
        QVERIFY(stayedOpen);
        // Exactly one message for a failed signature check, and none from this prompt for a failed
        // download.
        QCOMPARE(prompt.askedTexts(), told ? QStringList {message("msgUpdateNotVerified")} : QStringList {});
        if (told) {
            // What failed the check is not kept where it could be started later.
            QVERIFY(!QFile::exists(installerPath()));
            QVERIFY(!QFile::exists(installerSignaturePath()));
        }
        // A download that failed leaves nothing behind, no part and no temporary file.
        if (fault != u"small") {
            QCOMPARE(
                QDir(f.data.path()).entryList(QDir::Files), QStringList {QStringLiteral("settings.zqp")});
        }
        // The fault shows before the next download: a small file needs no signature, a
        // refused redirect is never followed.
        const QString next
            = fault == u"small" ? QStringLiteral("/files/setup.run.sig") : QStringLiteral("/files/setup.run");
        if (fault == u"small" || fault == u"redirect")
            QVERIFY(!f.server.requests.contains(next));
        // The installer creates the marker when it runs, so its absence shows that it was not
        // started under any of these faults.
        QVERIFY(!QFile::exists(f.marker()));
    }

    void fetchEndsWithinItsBounds_data()
    {
        QTest::addColumn<LocalHttpServer::Reply>("reply");
        QTest::addColumn<int>("outcome");
        const QByteArray answer = "[UpdateInfo]\r\nUpdateAvailable=no\r\n";
        // 100 KiB lies above the 64 KiB bound that the test passes, so 102400 bytes meet a limit
        // of 65536.
        const QByteArray huge(100 * 1024, 'x');
        QTest::newRow("answer within its bounds")
            << LocalHttpServer::Reply {200, answer} << int(FetchOutcome::Fetched);
        QTest::newRow("answer larger than its bound")
            << LocalHttpServer::Reply {200, huge} << int(FetchOutcome::TooLarge);
        // With no length announced, the excess can be noticed only by counting the bytes as they
        // arrive.
        QTest::newRow("larger answer without a length")
            << LocalHttpServer::Reply {200, huge, {}, -1, QByteArray()} << int(FetchOutcome::TooLarge);
        // The body has just 34 bytes, so only the announced length can break the bound. At 100 ms
        // a byte it would take 3.4 s, past the deadline of 1.5 s, so the refusal has to come
        // before the body is complete.
        QTest::newRow("length that claims 400 MB") << LocalHttpServer::Reply {200, answer, {}, -1,
            QByteArray("400000000"), 100} << int(FetchOutcome::TooLarge);
        // Every byte comes well within the transfer timeout, the whole never within the deadline.
        QTest::newRow("one byte every 200 ms")
            << LocalHttpServer::Reply {200, answer, {}, -1, {}, 200} << int(FetchOutcome::TimedOut);
    }
    void fetchEndsWithinItsBounds()
    {
        QFETCH(LocalHttpServer::Reply, reply);
        QFETCH(int, outcome);
        UpdateFixture& f = *m_fixture;
        f.server.serve(QStringLiteral("/answer"), reply);
        const QString target = f.data.filePath(QStringLiteral("answer.txt"));

        // The limits are 64 KiB and 1500 ms. The 34 bytes sent at 200 ms each need about 6.8 s,
        // which makes the slow row time out.
        QCOMPARE(int(downloadFile(f.server.base() + QStringLiteral("/answer"), target, 0, QString(),
                     FetchLimits {64 * 1024, 1500})),
            outcome);
        // The target file may appear only after a complete fetch; the .part file must be gone in
        // every case, success included.
        QCOMPARE(QFile::exists(target), outcome == int(FetchOutcome::Fetched));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    void fetchProgramThatOverrunsItsDeadlineIsEnded()
    {
        UpdateFixture& f = *m_fixture;
        // Puts a script in place of the fetch program. It drops the first six characters of its
        // third argument to get the target path, creates the .part file and then hangs. With exec
        // the sleep takes over the shell's process, so ending that process leaves no sleeping
        // child behind.
        const QString fetch = f.program.createFile(QStringLiteral("ZQ-AutoUpdate"),
            "#!/bin/sh\ntouch \"$(echo \"$3\" | cut -c7-).part\"\nexec sleep 600\n");
        // The script has just been written as an ordinary file and needs the execute permission to
        // be started.
        QFile(fetch).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString target = f.data.filePath(QStringLiteral("answer.txt"));

        // 200 ms against a sleep of 600 s: the fetch program never ends by itself here, so the
        // caller has to enforce the deadline.
        QCOMPARE(downloadFile(f.server.base() + QStringLiteral("/answer"), target, 0, QString(),
                     FetchLimits {64 * 1024, 200}),
            FetchOutcome::TimedOut);
        QVERIFY(!QFile::exists(target));
        // The script can't tidy up once it is ended, so the caller must remove the partial file.
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    void answerFileLargerThanAnyAnswerIsNoAnswer()
    {
        UpdateFixture& f = *m_fixture;
        const QByteArray offer = "[UpdateInfo]\r\nUpdateAvailable=yes\r\n" + f.installerOffer();
        f.data.createFile(QStringLiteral("updateinfo.txt"), offer);
        // Shows first that this answer is accepted at its normal size, so the refusal below can
        // come only from the added length.
        QCOMPARE(readUpdateInfo(updateInfoPath()).answer, UpdateAnswer::UpdateAvailable);
        // The padding alone is as long as the bound, so together with the offer the file exceeds
        // it, although a valid offer still stands at its beginning.
        f.data.createFile(
            QStringLiteral("updateinfo.txt"), offer + QByteArray(UpdateInfoLimits.maxBytes, ';'));
        QCOMPARE(readUpdateInfo(updateInfoPath()).answer, UpdateAnswer::NoAnswer);
    }

    void checkCanBeCancelledWhileTheServerTrickles()
    {
        UpdateFixture& f = *m_fixture;
        // 34 bytes at 500 ms each take about 17 s, which leaves ample time to press Cancel before
        // the answer is complete.
        f.server.serve(QString::fromLatin1(UpdateFixture::QueryPath),
            {200, "[UpdateInfo]\r\nUpdateAvailable=no\r\n", {}, -1, {}, 500});
        ScriptedPrompt prompt;
        // The user presses Cancel once the server has been asked.
        QTimer press;
        bool pressed = false;
        // runCheck() returns only when the check is over, so the click has to come from a timer
        // that fires while it runs.
        connect(&press, &QTimer::timeout, this, [&] {
            frmAutoUpdate* window = FormLoader::loaded<frmAutoUpdate>();
            // Waits until the window is visible and the server has a request, so that the cancel
            // hits a running transfer and not the time before it.
            if (pressed || !window || !window->isVisible() || f.server.requests.isEmpty())
                return;
            // Set before the click, so that a timer tick during its handling can't press the
            // button again.
            pressed = true;
            QTest::mouseClick(UpdateFixture::button(*window, u"cmdCancel"), Qt::LeftButton);
        });
        press.start(50);

        QVERIFY(f.runCheck().isEmpty());
        QVERIFY(pressed);
        // A cancelled check must end before the results step, not show an empty offer.
        QVERIFY(!f.resultsShown);
        QCOMPARE(prompt.askedTexts(), QStringList {message("msgUpdateCancelled")});
        // The settings file belongs to the fixture; anything else here would be a remnant of the
        // interrupted transfer.
        QCOMPARE(QDir(f.data.path()).entryList(QDir::Files), QStringList {QStringLiteral("settings.zqp")});
    }

    void downloadsLargerThanTheirBoundAreRefusedAndTold_data()
    {
        QTest::addColumn<bool>("installer");
        QTest::newRow("the server's answer") << false;
        QTest::newRow("the installer") << true;
    }
    void downloadsLargerThanTheirBoundAreRefusedAndTold()
    {
        QFETCH(bool, installer);
        UpdateFixture& f = *m_fixture;
        if (installer) {
            f.offerUpdate(f.installerOffer());
            // Announces one byte more than allowed while sending the real installer, so the
            // refusal rests on the announced length alone.
            const QByteArray claimed = QByteArray::number(InstallerLimits.maxBytes + 1);
            f.server.serve(QStringLiteral("/files/setup.run"), {200, f.installerBytes, {}, -1, claimed, 100});
        } else {
            // The offer is complete, but the padding lifts the answer above its own bound.
            f.offerUpdate(f.installerOffer() + QByteArray(UpdateInfoLimits.maxBytes, ';'));
        }
        ScriptedPrompt prompt;
        const QString started = f.runCheck([](frmAutoUpdate& window) {
            QTest::mouseClick(UpdateFixture::button(window, u"cmdUpdate"), Qt::LeftButton);
        });
        QVERIFY(started.isEmpty());
        // An installer that is too large is found only after the click in the results window,
        // while an answer that is too large ends the check before that window is filled.
        QCOMPARE(f.resultsShown, installer);
        // Both cases give the same message, with the installer's limit in MiB filled in even where
        // the answer was too large.
        QCOMPARE(prompt.askedTexts(), QStringList {message("msgUpdateTooLarge").arg(MaxInstallerMiB)});
        QCOMPARE(QDir(f.data.path()).entryList(QDir::Files), QStringList {QStringLiteral("settings.zqp")});
    }

private:
    std::unique_ptr<TestSigner> m_maker;
    std::unique_ptr<TestSigner> m_stranger;
    // Built from the maker's signer in init() and dropped in cleanup(), so it is gone before
    // cleanupTestCase() releases the signers.
    std::unique_ptr<UpdateFixture> m_fixture;
};

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
