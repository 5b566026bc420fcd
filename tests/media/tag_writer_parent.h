#pragma once

// The parent's side of the tests whose tag writers are child processes (tag_writer_child.h):
// starting them, reading what they say, and checking the songs they leave.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/xattr.h>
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

// How a forked child ended: what it said, and its wait status.
struct ChildEnd final {
    QByteArray said;
    int status = -1;
    // It did not end within the wait, and was ended.
    bool hung = false;

    bool killed() const { return !hung && diedOfKill(status); }
    bool refusedObstacle() const { return WIFEXITED(status) && WEXITSTATUS(status) == NoObstacle; }
};

// Runs the child's `step` in a copy of this process made by fork, which spares a start of the
// program for each of many children, and waits up to 30 seconds for it to end. Only for a
// parent that never rewrites a file itself: the memory its rewrites keep would be the
// child's too.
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

// Whether the file carries the mark of a part-written song.
inline bool carriesMark(const QString& path)
{
    return ::getxattr(QFile::encodeName(path).constData(), MarkAttribute, nullptr, 0) >= 0;
}

// Reads the child's output until it holds `text`.
inline void waitForOutput(QProcess& child, QByteArray& output, const QByteArray& text)
{
    while (!output.contains(text)) {
        QVERIFY2(child.waitForReadyRead(30000), text.constData());
        output += child.readAllStandardOutput();
    }
}

// A child that writes the first song and is killed right after its first write into it:
// the song is part-written, and the child's journal lies beside it. `obstacle` ("no-marks:",
// "no-links:") is what the child's file system lacks; `inPlace` tells whether the machine let
// the child take it away.
inline void leaveFirstSongPartWritten(
    const QString& folder, const QString& obstacle = {}, bool* inPlace = nullptr)
{
    const QByteArray before = readFile(folder + songName(0));
    const qsizetype journals = journalEntries(folder).size();
    QProcess child;
    startChild(child, folder, obstacle + QStringLiteral("after-first-write"));
    QVERIFY(child.waitForFinished(30000));
    const bool refused = child.exitStatus() == QProcess::NormalExit && child.exitCode() == NoObstacle;
    if (inPlace != nullptr)
        *inPlace = !refused;
    if (refused)
        return;
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(journalEntries(folder).size(), journals + 1);
    QVERIFY(readFile(folder + songName(0)) != before);
}

// Gives the file at `path` a new inode under its name, its bytes the same, as a FAT disk
// mounted again does.
inline bool renumber(const QString& path)
{
    const QString copy = path + QStringLiteral(".copy");
    return QFile::copy(path, copy)
        && ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

// Every song holds its old tags or a whole round's, with its audio, and no journal is left.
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

// The user's list of unfinished saves, which keeps the marks a disk cannot.
inline QString markListFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/ZQ-Software/Kalvo/unfinished-saves");
}

// The entries of the list: one for each part-written song whose mark it keeps.
inline QStringList listedMarks()
{
    return QDir(markListFolder()).entryList(QDir::Files | QDir::Hidden);
}

// Keeps the list from being written while it lives, by a file where its folder would be.
class ListBlocked final {
public:
    explicit ListBlocked(bool block)
        : m_blocked(block)
    {
        if (!block)
            return;
        const QString folder = markListFolder();
        QDir(folder).removeRecursively();
        QDir().mkpath(QFileInfo(folder).path());
        QFile file(folder);
        m_blocked = file.open(QIODevice::WriteOnly);
    }
    ~ListBlocked()
    {
        if (m_blocked)
            QFile::remove(markListFolder());
    }
    ListBlocked(const ListBlocked&) = delete;
    ListBlocked& operator=(const ListBlocked&) = delete;

private:
    bool m_blocked;
};

} // namespace kalvo::test
