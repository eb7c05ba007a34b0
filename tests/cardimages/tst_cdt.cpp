// SPDX-License-Identifier: GPL-3.0-or-later
// The card-image library: faces from the deck at any pixel ratio, our own
// backs and markers, the stock animation, the cache and a missing deck.

#include "cdt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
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

// A run of the program with the faces kept in `cache`.
bool startRun(const QString &deckFile, const QString &cache)
{
    cdtSetDeckFile(deckFile); // ends the run before
    cdtSetDiskCache(cache);
    cdtPreload();
    int w, h;
    return cdtInit(&w, &h);
}

// The one folder of faces in `cache`.
QString facesFolder(const QString &cache)
{
    const QStringList kept = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return kept.size() == 1 ? QDir(cache).filePath(kept.first()) : QString();
}

QByteArray contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

// A window that shows one face, as the board's areas do.
class FaceWindow : public QRasterWindow
{
public:
    explicit FaceWindow(int card) : m_card(card) { resize(71, 96); }
    QList<bool> drawn; // at each paint, whether the face was drawn

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        drawn << cdtDraw(&p, 0, 0, m_card, cdtFaceUp, 0);
    }

private:
    int m_card;
};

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
    void damagedFaceIsDrawnAgainInTheBackground_data();
    void damagedFaceIsDrawnAgainInTheBackground();
    void cacheIsCompleteOnlyWhenEveryFaceIsSaved();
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
    QTRY_COMPARE(drawn(51, cdtFaceUp, 1), king); // drawn again on another thread
    QCOMPARE(cdtRenderCount(), 0);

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

void TestCdt::damagedFaceIsDrawnAgainInTheBackground_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("drawnAtOnce"); // else the first paint shows nothing
    QTest::newRow("random pixels under a whole header") << "noise" << false;
    QTest::newRow("a file of the first format") << "first format" << false;
    QTest::newRow("cut short") << "short" << false;
    QTest::newRow("missing") << "missing" << false;
    // A cache of the first format is not taken as complete: the deck is read
    // at the start, as on a first run.
    QTest::newRow("a cache of the first format") << "first format cache" << true;
}

// Every face is checked as it is read from the disk. One that is not whole
// is drawn again from the deck and put back on disk; when the deck was not
// read at the start, that happens on another thread and the area is painted
// again then: no paint waits for the deck.
void TestCdt::damagedFaceIsDrawnAgainInTheBackground()
{
    QFETCH(QString, damage);
    QFETCH(bool, drawnAtOnce);
    const QString deck = cdtDeckFile();
    QTemporaryDir cache;
    QVERIFY(startRun(deck, cache.path()));
    const QImage king = drawn(51, cdtFaceUp, 1);
    const QString folder = facesFolder(cache.path());
    const QString mark = folder + "/complete-71x96";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 120000); // an idle core: give it time
    const QString file = folder + "/51-71x96.argb";
    const QByteArray whole = contents(file);
    const qsizetype pixels = 71 * 96 * 4;
    QCOMPARE_GT(whole.size(), pixels);
    const QByteArray firstFormat = "tarvik-image-1\n" + whole.right(pixels);
    if (damage == "noise") {
        QByteArray noise(pixels, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), pixels / 4);
        writeFile(file, whole.left(whole.size() - pixels) + noise);
    } else if (damage.startsWith("first format")) {
        writeFile(file, firstFormat);
        if (damage.endsWith("cache"))
            writeFile(mark, QByteArray()); // as that format left it
    } else if (damage == "short") {
        writeFile(file, whole.chopped(1));
    } else {
        QVERIFY(QFile::remove(file));
    }

    QVERIFY(startRun(deck, cache.path()));
    FaceWindow window(51);
    window.show();
    QTRY_VERIFY(!window.drawn.isEmpty());
    QCOMPARE(window.drawn.first(), drawnAtOnce);
    QTRY_VERIFY(window.drawn.last()); // painted again once the face is there
    QCOMPARE(drawn(51, cdtFaceUp, 1), king);
    QCOMPARE(cdtRenderCount(), drawnAtOnce ? 1 : 0); // else none on this thread
    QCOMPARE(contents(file), whole);
    QTRY_COMPARE_WITH_TIMEOUT(contents(mark), QByteArray("tarvik-image-2\n"), 120000);
    cdtSetDiskCache(QString());
}

// A face that cannot be saved leaves the set on disk incomplete, so the next
// run reads the deck at its start, as the first did.
void TestCdt::cacheIsCompleteOnlyWhenEveryFaceIsSaved()
{
    const QString deck = cdtDeckFile();
    QTemporaryDir cache;
    QVERIFY(startRun(deck, cache.path()));
    drawn(51, cdtFaceUp, 1);
    const QString folder = facesFolder(cache.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/complete-71x96"), 120000);
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY(QFile::remove(folder + "/" + name));
    QVERIFY(QDir(folder).mkpath("7-71x96.argb/in the way")); // the two of spades cannot go there

    QVERIFY(startRun(deck, cache.path()));
    const QImage king = drawn(51, cdtFaceUp, 1);
    QCOMPARE(cdtRenderCount(), 1);
    // The faces are saved from the two of clubs up; the king of spades was first.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/50-71x96.argb"), 120000);
    QVERIFY(startRun(deck, cache.path())); // waits for the thread to end
    QVERIFY(!QFile::exists(folder + "/complete-71x96"));
    QCOMPARE(drawn(51, cdtFaceUp, 1), king);
    QVERIFY(drawn(7, cdtFaceUp, 1) != drawn(53, cdtFaceUp, 1)); // not blank
    QCOMPARE(cdtRenderCount(), 1); // at once, from the deck read at the start
    cdtSetDiskCache(QString());
}

QTEST_MAIN(TestCdt)
#include "tst_cdt.moc"
