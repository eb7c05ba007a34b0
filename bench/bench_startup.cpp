// Start-up: from process start to the first painted frame of the dealt
// board, against a bare Qt Widgets window of the same size painted once,
// both started the same way, in turns, in the same run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double startOnce(const QString &program, const QStringList &args = {})
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QElapsedTimer clock;
    clock.start();
    p.start();
    QByteArray output;
    while (!output.contains("painted")) {
        if (!p.waitForReadyRead(20000))
            qFatal("%s painted nothing", qPrintable(program));
        output += p.readAll();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    p.waitForFinished(5000);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString game = dir + "/bench_probe_game", bare = dir + "/bench_probe_bare";
    const int runs = argc > 1 ? atoi(argv[1]) : 21;
    startOnce(game); // warm the file cache for both
    startOnce(bare);
    std::vector<double> g, b, bp;
    for (int i = 0; i < runs; ++i) {
        g.push_back(startOnce(game));
        b.push_back(startOnce(bare));
        bp.push_back(startOnce(bare, {"--panel"}));
    }
    const double mg = median(g), mb = median(b), mbp = median(bp);
    std::printf("startup: game %.1f ms, bare window %.1f ms (medians of %d): ratio %.2f "
                "(target <= 1.15)\n",
                mg, mb, runs, mg / mb);
    std::printf("startup: bare window with the same bottom panel %.1f ms: game ratio %.2f\n", mbp,
                mg / mbp);
    return 0;
}
