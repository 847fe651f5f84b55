// Figures for the Qt plug-in as a viewer uses it, printed, not checked (the machines are
// shared): how long QMovie is blocked in one step on the real clock, and how much memory
// reading frame 1 from a pipe costs.
//   viewer_bench movie FILE [SECONDS]   plays FILE as QMovie does, waiting each frame's delay
//   viewer_bench pipe < FILE            reads frame 1 from standard input, as a pipe
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMovie>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int playMovie(const char* path, double seconds)
{
    QMovie movie(QString::fromLocal8Bit(path));
    if (!movie.isValid()) {
        std::fprintf(stderr, "%s: not a movie Qt can play\n", path);
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 longest = 0, inside = 0, steps = 0;
    while (clock.elapsed() < seconds * 1000) {
        QElapsedTimer step;
        step.start();
        if (!movie.jumpToNextFrame()) break;
        const qint64 spent = step.nsecsElapsed();
        longest = std::max(longest, spent);
        inside += spent;
        ++steps;
        QThread::msleep(static_cast<unsigned long>(std::max(0, movie.nextFrameDelay())));
    }
    std::printf("%s: %lld frames; longest step %.1f ms; %.2f s of %.2f s inside the steps\n", path, static_cast<long long>(steps),
                longest / 1e6, inside / 1e9, clock.elapsed() / 1e3);
    return 0;
}

int readFirstFrameFromPipe()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 1;
    QImageReader reader(&input, "flc");
    const QImage frame = reader.read();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frame 1 from a pipe: %s; peak %ld MiB resident\n", frame.isNull() ? "not read" : "read", usage.ru_maxrss / 1024);
    return frame.isNull() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH")) qputenv("QT_PLUGIN_PATH", FLIC_QT_PLUGIN_ROOT);
    if (qEnvironmentVariableIsEmpty("FLIC_READER_MODULE")) qputenv("FLIC_READER_MODULE", FLIC_MODULE_PATH);
    QGuiApplication application(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "movie") == 0) return playMovie(argv[2], argc > 3 ? std::atof(argv[3]) : 10);
    if (argc == 2 && std::strcmp(argv[1], "pipe") == 0) return readFirstFrameFromPipe();
    std::fprintf(stderr, "usage: viewer_bench movie FILE [SECONDS] | viewer_bench pipe < FILE\n");
    return 2;
}
