// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long a writer process takes to put its first bytes in a file, for the
// tests that kill writers at chosen moments of their work.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <vector>

// From the start of `writer loop FILE` to FILE's first byte, in microseconds:
// the middle of three tries, each in a folder of its own. The sanitizers and
// a busy machine make it several times slower.
inline qint64 firstWriteTime(const QString &writer, const QString &fileName)
{
    std::vector<qint64> times;
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir dir;
        const QString file = dir.filePath(fileName);
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(writer, {"loop", file});
        process.waitForStarted();
        while (QFileInfo(file).size() == 0 && timer.elapsed() < 10'000)
            QThread::usleep(200);
        times.push_back(timer.nsecsElapsed() / 1000);
        process.kill();
        process.waitForFinished();
    }
    std::sort(times.begin(), times.end());
    return times[1];
}
