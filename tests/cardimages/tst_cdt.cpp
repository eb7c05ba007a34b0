// SPDX-License-Identifier: GPL-3.0-or-later
// The card-image library: faces from the deck at any pixel ratio, our own
// backs and markers, the stock animation, the cache and a missing deck.

#include "cdt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage drawn(int card, int mode, qreal ratio, unsigned background = cdtGreen)
{
    QImage img(QSize(71, 96) * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    cdtDraw(&p, 0, 0, card, mode, background);
    return img;
}

} // namespace

class TestCdt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reportsNativeCardSize();
    void faceComesFromVectorAtEveryRatio_data();
    void faceComesFromVectorAtEveryRatio();
    void eachImageIsRenderedOnce();
    void backsAndMarkersAreDistinct();
    void unknownImagesDrawNothing();
    void stockAnimationHasFramesThenStops();
    void missingDeckIsReportedByName();
    void facesKeptOnDiskForTheNextRun();
};

void TestCdt::init()
{
    int w, h;
    QVERIFY2(cdtInit(&w, &h), qPrintable(cdtError()));
}

void TestCdt::reportsNativeCardSize()
{
    int w = 0, h = 0;
    QVERIFY(cdtInit(&w, &h));
    QCOMPARE(w, 71);
    QCOMPARE(h, 96);
}

void TestCdt::faceComesFromVectorAtEveryRatio_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("element");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ace of clubs") << 0 << "1_club" << 1.0;
    QTest::newRow("ten of hearts") << 38 << "10_heart" << 1.0;
    QTest::newRow("queen of diamonds @2x") << 45 << "queen_diamond" << 2.0;
    QTest::newRow("king of spades @2x") << 51 << "king_spade" << 2.0;
    QTest::newRow("jack of clubs @1.5x") << 40 << "jack_club" << 1.5;
}

void TestCdt::faceComesFromVectorAtEveryRatio()
{
    QFETCH(int, code);
    QFETCH(QString, element);
    QFETCH(qreal, ratio);

    const QImage got = drawn(code, cdtFaceUp, ratio);
    QCOMPARE(got.size(), QSize(qRound(71 * ratio), qRound(96 * ratio)));

    QSvgRenderer deck(cdtDeckFile());
    QImage want(got.size(), QImage::Format_ARGB32_Premultiplied);
    want.fill(Qt::transparent);
    {
        QPainter p(&want);
        p.setRenderHint(QPainter::Antialiasing);
        deck.render(&p, element, QRectF(QPointF(0, 0), want.size()));
    }
    want.setDevicePixelRatio(ratio);
    QCOMPARE(got, want); // pixel for pixel: no scaled bitmap in between
}

void TestCdt::eachImageIsRenderedOnce()
{
    const int before = cdtRenderCount();
    for (int i = 0; i < 5; ++i) {
        drawn(17, cdtFaceUp, 1);
        drawn(StockBack, cdtBack, 1);
    }
    QCOMPARE(cdtRenderCount(), before + 2);
    drawn(17, cdtFaceUp, 2); // another ratio is another image
    drawn(17, cdtFaceUp, 2);
    QCOMPARE(cdtRenderCount(), before + 3);
}

void TestCdt::backsAndMarkersAreDistinct()
{
    const QList<QImage> images = {drawn(cdtEmptyDiscards, cdtBack, 1), drawn(StockBack, cdtBack, 1),
                                  drawn(cdtCross, cdtBack, 1), drawn(cdtRing, cdtBack, 1),
                                  drawn(0, cdtFaceUp, 1)};
    const QImage blank = [] {
        QImage img(71, 96, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        return img;
    }();
    for (int i = 0; i < images.size(); ++i) {
        QVERIFY2(images[i] != blank, qPrintable(QString("image %1 is empty").arg(i)));
        for (int j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j],
                     qPrintable(QString("images %1 and %2 look alike").arg(i).arg(j)));
    }
    // The markers lie on the board's colour: their middle away from the sign is green.
    const QImage cross = drawn(cdtCross, cdtBack, 1);
    QCOMPARE(cross.pixelColor(35, 10), QColor(0, 128, 0));
}

void TestCdt::unknownImagesDrawNothing()
{
    QImage img(71, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QImage blank = img;
    QPainter p(&img);
    QVERIFY(!cdtDraw(&p, 0, 0, 52, cdtFaceUp, 0));
    QVERIFY(!cdtDraw(&p, 0, 0, -1, cdtFaceUp, 0));
    QVERIFY(!cdtDraw(&p, 0, 0, 54, cdtBack, cdtGreen));
    QVERIFY(!cdtDraw(&p, 0, 0, 5, 2, 0));
    p.end();
    QCOMPARE(img, blank);
}

void TestCdt::stockAnimationHasFramesThenStops()
{
    int frames = 0;
    while (cdtAnimate(nullptr, StockBack, 0, 0, frames))
        ++frames;
    QVERIFY2(frames >= 3, "the stock's animation should have several frames");
    QCOMPARE(cdtAnimate(nullptr, cdtEmptyDiscards, 0, 0, 0), 0);
    QCOMPARE(cdtAnimate(nullptr, StockBack, 0, 0, -1), 0);

    const QImage plain = drawn(StockBack, cdtBack, 1);
    QList<QImage> seen;
    for (int f = 0; f < frames; ++f) {
        QImage img(71, 96, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        QCOMPARE(cdtAnimate(&p, StockBack, 0, 0, f), 1);
        p.end();
        QVERIFY(!seen.contains(img) || img == plain);
        seen << img;
    }
    QVERIFY2(seen.first() != plain, "the first frame should show the animation");
    QCOMPARE(seen.last(), plain); // the animation ends on the plain back
}

void TestCdt::missingDeckIsReportedByName()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("carddecks/standard.svgz");
    cdtSetDeckFile(missing);
    int w = -1, h = -1;
    QVERIFY(!cdtInit(&w, &h));
    QCOMPARE(w, -1);
    QVERIFY(cdtError().contains(missing));
    QVERIFY(!cdtDraw(nullptr, 0, 0, 0, cdtFaceUp, 0));

    // A file that is there but is no deck fails the same way.
    QFile junk(dir.filePath("junk.svgz"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a deck");
    junk.close();
    cdtSetDeckFile(junk.fileName());
    QVERIFY(!cdtInit(&w, &h));
    QVERIFY(cdtError().contains(junk.fileName()));

    cdtSetDeckFile(QString());
    QVERIFY(cdtInit(&w, &h));
    QVERIFY(cdtError().isEmpty());
}

// A run that reads the deck puts every face on disk, on a thread of its own;
// later runs draw them from there without reading the deck, read it again
// over a damaged file, and never serve another deck file's faces.
void TestCdt::facesKeptOnDiskForTheNextRun()
{
    const QString deck = cdtDeckFile();
    QTemporaryDir cache;
    auto nextRun = [&](const QString &deckFile, bool withDisk = true) {
        cdtSetDeckFile(deckFile); // ends the run before
        cdtSetDiskCache(withDisk ? cache.path() : QString());
        cdtPreload();
        int w, h;
        QVERIFY(cdtInit(&w, &h));
    };
    auto folderOf = [&](int n) {
        const QStringList kept = QDir(cache.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return kept.size() == n ? QDir(cache.path()).filePath(kept.last()) : QString();
    };
    nextRun(deck);
    const QImage king = drawn(51, cdtFaceUp, 1);
    QCOMPARE(cdtRenderCount(), 1);
    // The thread runs only on an idle core: give it time on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folderOf(1) + "/complete-71x96"), 120000);
    int faces = 0;
    for (const QString &name : QDir(folderOf(1)).entryList({"*-71x96.argb"}))
        faces += !name.startsWith("back");
    QCOMPARE(faces, 52);

    nextRun(deck);
    QCOMPARE(drawn(51, cdtFaceUp, 1), king);
    const QImage two = drawn(4, cdtFaceUp, 1);
    QCOMPARE(cdtRenderCount(), 0); // both from the disk, the deck not read
    nextRun(deck, false);          // without the disk: rendered afresh, the same to the bit
    QCOMPARE(drawn(4, cdtFaceUp, 1), two);
    QCOMPARE(cdtRenderCount(), 1);

    QFile damaged(folderOf(1) + "/51-71x96.argb");
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a picture");
    damaged.close();
    nextRun(deck);
    QCOMPARE(drawn(51, cdtFaceUp, 1), king);
    QCOMPARE(cdtRenderCount(), 1);

    QTemporaryDir other;
    const QString copy = other.filePath("standard.svgz");
    QVERIFY(QFile::copy(deck, copy));
    nextRun(copy);
    QCOMPARE(drawn(51, cdtFaceUp, 1), king);
    QCOMPARE(cdtRenderCount(), 1); // another file: its faces are its own
    QVERIFY(!folderOf(2).isEmpty());

    cdtSetDiskCache(QString());
    cdtSetDeckFile(deck);
}

QTEST_MAIN(TestCdt)
#include "tst_cdt.moc"
