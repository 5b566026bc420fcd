#pragma once

// The parent's side of the tests whose tag writers are child processes (tag_writer_child.h):
// starting them, reading what they say, and checking the songs they leave.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "media/clsMP3Infos.h"
#include "support/ChildStatus.h"
#include "tag_writer_child.h"

namespace kalvo::test {

constexpr int SongCount = 4;
constexpr qsizetype AudioSize = 100000;

// Songs in a folder of their own, and an empty folder beside it for them to go to.
struct SongFolders final {
    QTemporaryDir dir;
    QString first = dir.path() + u'/';
    QString away = dir.path() + QStringLiteral("/away/");

    bool make(qsizetype audioSize = AudioSize)
    {
        return createSongs(first, SongCount, audioSize) && QDir().mkpath(away);
    }
};

inline void startChild(
    QProcess& child, const QString& folder, const QString& step, const QStringList& extra = {})
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        QStringList {QString::fromLatin1(ChildMode), folder, step} + extra);
    QVERIFY(child.waitForStarted());
}

// Starts the child's `step` and kills it once it has written for up to `most` microseconds, the
// moment `random` picks; `output` takes what it said.
inline void killAtRandomMoment(const QString& folder, const QString& step, const QStringList& extra,
    QRandomGenerator& random, quint32 most, QByteArray& output)
{
    QProcess child;
    startChild(child, folder, step, extra);
    QVERIFY(child.waitForReadyRead(30000));
    QThread::usleep(random.bounded(most));
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    output = child.readAllStandardOutput();
}

// How a forked child ended: what it said, and its wait status.
struct ChildEnd final {
    QByteArray said;
    int status = -1;
    // It did not end within the wait, and was ended.
    bool hung = false;

    bool killed() const { return !hung && diedOfKill(status); }
};

// Runs the child's `step` in a copy of this process made by fork, which spares a start of the
// program for each of many children, and waits up to 30 seconds for it to end.
inline ChildEnd forkChild(const QString& folder, const QString& step, const QStringList& extra = {})
{
    ChildEnd end;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return end;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        const int code = runTagWriterChild(folder, step, extra);
        std::fflush(stdout);
        ::_exit(code);
    }
    ::close(output[1]);
    pollfd said {output[0], POLLIN, 0};
    char bytes[4096];
    for (ssize_t read = 1; child > 0 && read > 0;) {
        int ready = 0;
        while ((ready = ::poll(&said, 1, 30000)) < 0 && errno == EINTR) { }
        end.hung = ready <= 0;
        read = end.hung ? 0 : ::read(output[0], bytes, sizeof bytes);
        if (read > 0)
            end.said.append(bytes, read);
    }
    ::close(output[0]);
    if (child < 0)
        return end;
    if (end.hung)
        ::kill(child, SIGKILL);
    end.status = childStatus(child);
    return end;
}

// A save as a child told it (tellSave).
struct ToldSave final {
    bool saved = false;
    QString message;
    ErrorCode code = ErrorCode::Other;
};

inline ToldSave toldSave(const QByteArray& said)
{
    const QString line = QString::fromUtf8(said.left(said.indexOf('\n')));
    if (line == u"saved")
        return {true, {}, ErrorCode::Other};
    const qsizetype tab = line.lastIndexOf(u'\t');
    if (!line.startsWith(u"failed: ") || tab < 0)
        return {false, QStringLiteral("the child said \u201c%1\u201d").arg(QString::fromUtf8(said)),
            ErrorCode::Other};
    return {false, line.mid(8, tab - 8), ErrorCode(line.mid(tab + 1).toInt())};
}

// Runs a file tool to its end; true when it did what it was asked.
inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Reads the child's output until it holds `text`.
inline void waitForOutput(QProcess& child, QByteArray& output, const QByteArray& text)
{
    while (!output.contains(text)) {
        QVERIFY2(child.waitForReadyRead(30000), text.constData());
        output += child.readAllStandardOutput();
    }
}

// The calls that change a file which a save of the first song of `folder` with round `round`'s
// tags makes where nothing kills it (behind the child's `obstacle`), a "w" for each that
// writes the song, as the child tells them; empty where the save failed.
inline QByteArray stepsOfAnUncutSave(const QString& folder, int round = 1, const QString& obstacle = {})
{
    const ChildEnd end = forkChild(
        folder, obstacle + QStringLiteral("kill-before-step"), {QStringLiteral("0"), QString::number(round)});
    const QList<QByteArray> told = end.said.mid(end.said.indexOf("steps ")).trimmed().split(' ');
    return told.size() == 3 && toldSave(end.said).saved ? told[2] : QByteArray();
}

// The steps of a save of round 1, whose tag needs more room than the old one.
inline QByteArray stepsOfAGrowingSave()
{
    static const QByteArray steps = [] {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        return createSongs(folder, 1, AudioSize) ? stepsOfAnUncutSave(folder) : QByteArray();
    }();
    return steps;
}

// A child that saves the first song with round 1's tags and is killed before the save's step
// `step`, leaving the song part-written in the state `expected`.
inline void leaveFirstSongCutOffAt(const QString& folder, int step, FinishedContents::State expected)
{
    const QByteArray before = readFile(folder + songName(0));
    const ChildEnd end = forkChild(folder, QStringLiteral("kill-before-step"), {QString::number(step)});
    QVERIFY2(end.killed(), end.said.constData());
    const FinishedContents::State state = finishedStateOf(folder + songName(0));
    QCOMPARE(state, expected);
    QVERIFY(readFile(folder + songName(0)) != before);
}

// The step of a growing save of round 1 before which every new byte is staged and the header
// says so, none copied into place yet: its last seven steps copy its three pieces (the tag,
// the audio and the ID3v1 record) and end it (the trailer says so, the first bytes go in, the
// song is cut to its size and its times go back).
inline int stepBeforeTheCopies(qsizetype steps)
{
    return int(steps - 6);
}

// Killed once every new byte but the first ones is in place, before the save's last four
// steps (it says so, puts the first bytes in, cuts the song to its size and puts back its
// times): the song is part-written, and its next save finishes it.
inline void leaveFirstSongPartWritten(const QString& folder)
{
    const qsizetype steps = stepsOfAGrowingSave().size();
    QVERIFY(steps > 4);
    leaveFirstSongCutOffAt(folder, int(steps - 3), FinishedContents::State::CutOff);
}

// Killed once the save's trailer and its header are written, before it stages anything: the
// song is part-written, reads as it was, and its next save puts it back so before it saves.
inline void leaveFirstSongCutOffEarly(const QString& folder)
{
    leaveFirstSongCutOffAt(folder, 3, FinishedContents::State::CutOffEarly);
}

// Every song holds its old tags or a whole round's, with its audio, and nothing lies beside it.
inline void expectWholeSongs(const QString& folder)
{
    QCOMPARE(hiddenEntries(folder), QStringList());
    for (int i = 0; i < SongCount; ++i) {
        const QString fault = songFault(folder, i, AudioSize);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

// The title of the first song's ID3v1 record.
inline QString titleOfFirstSong(const QString& folder)
{
    clsMP3Infos info;
    info.setFilePath(folder + songName(0));
    return info.getFileInfos() ? info.ID3_SongTitle_v1() : QString();
}

} // namespace kalvo::test
