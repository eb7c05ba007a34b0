// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the scalable icon into the PNG sizes a desktop looks for:
// render-icon ICON.svg OUTDIR SIZE... writes OUTDIR/SIZExSIZE/tarvik.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Set before QGuiApplication is built, so it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    // Every argument from the third on is one size.
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        // The pixel buffer starts uninitialised, so it is cleared to fully transparent.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The SVG is scaled to fill the whole image.
        svg.render(&p);
        p.end();
        // Size 48 gives OUTDIR/48x48.
        const QString dir =
            QStringLiteral("%1/%2x%2").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        // mkpath also creates any missing parent directories.
        QDir().mkpath(dir);
        if (!img.save(dir + QStringLiteral("/tarvik.png")))
            return 1;
    }
    return 0;
}
