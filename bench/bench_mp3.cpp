// Reads the frame header and the tags of every MP3 file in a folder and prints the time
// per file. Usage: bench_mp3 folder [rounds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include "media/clsMP3Infos.h"

// Lists the folder once, then reads every file anew in each round and keeps the fastest round. The
// listing is outside the timed part; making the info objects is inside it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mp3 folder [rounds]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const QStringList names = folder.entryList({"*.mp3"}, QDir::Files);
    qint64 best = -1;
    qint64 withHeader = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Starts again each round, so the printed count is that of one pass and not the sum of all
        // rounds.
        withHeader = 0;
        for (const QString& name : names) {
            kalvo::clsMP3Infos info;
            info.setFilePath(folder.filePath(name));
            info.getFileInfos();
            withHeader += info.Bitrate() > 0 ? 1 : 0;
        }
        const qint64 elapsed = timer.nsecsElapsed();
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    // Nanoseconds become microseconds per file: 2,000,000 ns over 100 files print as 20.0. A
    // folder without MP3 files prints 0.0 instead of dividing by zero.
    std::printf("kalvo:   %lld files (%lld with a header), %.1f us per file (best of %d rounds)\n",
        static_cast<long long>(names.size()), static_cast<long long>(withHeader),
        names.isEmpty() ? 0.0 : best / 1000.0 / names.size(), rounds);
    return 0;
}
