// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <utility>

namespace {

constexpr int CardW = 71;
constexpr int CardH = 96;
constexpr int StockFrames = 6; // a glint crosses the back in frames 0..4; frame 5 is plain
const char DeckName[] = "carddecks/svg-standard/standard.svgz";

struct Library {
    QString deckFile;
    std::unique_ptr<QSvgRenderer> svg;
    std::future<std::unique_ptr<QSvgRenderer>> loading; // a parse started by cdtPreload
    QHash<quint64, QPixmap> cache;
    QString error;
    int renders = 0;
    QString diskCache;     // rendered images kept between runs; empty for none
    bool deferred = false; // every face is on disk: the deck is read only if one goes missing
    std::unique_ptr<QThread> filling; // puts every face on disk, on the first run with a deck
    std::atomic<bool> stopFilling{false};
    QSize filled;                           // the face size `filling` is for
    int fills = 0;                          // how many were started, to tell them apart
    std::unique_ptr<QSvgRenderer> repaired; // the deck a repair read, once it is done
    QList<QPointer<QObject>> waiting;       // areas to paint again once it is done
};

Library &lib()
{
    static Library l;
    return l;
}

std::unique_ptr<QSvgRenderer> parseDeck(const QString &file, QThread *owner)
{
    auto svg = std::make_unique<QSvgRenderer>(file);
    svg->moveToThread(owner);
    return svg;
}

QString defaultDeckFile()
{
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, DeckName);
    if (!found.isEmpty())
        return found;
    // A portable copy may carry the deck beside the program.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(DeckName);
    if (QFileInfo::exists(beside))
        return beside;
    // Name the place a Linux system keeps it, so the player knows what to install.
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return QDir(dirs.isEmpty() ? QStringLiteral("/usr/share") : dirs.last()).filePath(DeckName);
}

QString faceElement(int code)
{
    static const char *const suits[] = {"club", "diamond", "heart", "spade"};
    static const char *const courts[] = {"jack", "queen", "king"};
    const int rank = code / 4;
    const char *suit = suits[code % 4];
    if (rank >= 10)
        return QStringLiteral("%1_%2").arg(QLatin1String(courts[rank - 10]), QLatin1String(suit));
    return QStringLiteral("%1_%2").arg(rank + 1).arg(QLatin1String(suit));
}

QColor fromColorRef(unsigned ref)
{
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

QPainterPath cardShape(qreal inset = 0.5)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(inset, inset, CardW - 2 * inset, CardH - 2 * inset), 4, 4);
    return path;
}

// A white card with a coloured panel and a lattice of fine lines.
void paintPatternBack(QPainter &p, QColor panel, QColor line)
{
    // A grey edge: on the stock the cards below show one pixel of it each.
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.setBrush(Qt::white);
    p.drawPath(cardShape());
    const QRectF inner(4.5, 4.5, CardW - 9, CardH - 9);
    p.setPen(Qt::NoPen);
    p.setBrush(panel);
    p.drawRoundedRect(inner, 2, 2);
    p.save();
    p.setClipRect(inner.adjusted(1, 1, -1, -1));
    p.setPen(QPen(line, 0.8));
    for (int d = -CardH; d < CardW + CardH; d += 6) {
        p.drawLine(QPointF(d, 0), QPointF(d + CardH, CardH));
        p.drawLine(QPointF(d, CardH), QPointF(d + CardH, 0));
    }
    p.restore();
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(2, 2, -2, -2), 2, 2);
}

void paintStockBack(QPainter &p, int frame)
{
    paintPatternBack(p, QColor(28, 70, 150), QColor(120, 160, 230));
    if (frame < 0 || frame >= StockFrames - 1)
        return;
    // A soft band of light sweeping from the top-left corner to the bottom-right.
    const qreal t = (frame + 1.0) / StockFrames;
    const qreal cx = t * (CardW + CardH) - CardH / 2.0;
    QLinearGradient glint(QPointF(cx - 14, 0), QPointF(cx + 14, 0));
    glint.setColorAt(0, QColor(255, 255, 255, 0));
    glint.setColorAt(0.5, QColor(255, 255, 255, 150));
    glint.setColorAt(1, QColor(255, 255, 255, 0));
    p.save();
    p.setClipPath(cardShape(4.5));
    p.translate(CardW / 2.0, CardH / 2.0);
    p.shear(-0.6, 0);
    p.translate(-CardW / 2.0, -CardH / 2.0);
    p.fillRect(QRectF(-CardW, 0, 3 * CardW, CardH), glint);
    p.restore();
}

// An outline on the board with a sign in it: the place of a pile with no cards.
void paintMarker(QPainter &p, int card, QColor background)
{
    const QColor ink(170, 225, 170);
    p.setPen(QPen(ink, 2));
    p.setBrush(background);
    p.drawPath(cardShape(1.5));
    p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c(CardW / 2.0, CardH / 2.0);
    if (card == cdtCross) {
        p.drawLine(c + QPointF(-18, -18), c + QPointF(18, 18));
        p.drawLine(c + QPointF(-18, 18), c + QPointF(18, -18));
    } else {
        p.drawEllipse(c, 20, 20);
    }
}

// The folder of faces rendered from this very deck file: named after its
// path, size and time of change, so an updated deck is never mistaken for it.
QString diskCacheFolder()
{
    const Library &l = lib();
    if (l.diskCache.isEmpty())
        return QString();
    const QFileInfo deck(l.deckFile);
    const QByteArray id = deck.absoluteFilePath().toUtf8() + '\n' +
                          QByteArray::number(deck.size()) + '\n' +
                          QByteArray::number(deck.lastModified().toMSecsSinceEpoch());
    const QByteArray hash = QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex();
    return QDir(l.diskCache).filePath(QString::fromLatin1(hash.left(16)));
}

// Faces by card code; our own backs and markers by design, frame and colour.
QString diskCacheFile(const QString &folder, int card, int mode, int frame, unsigned background,
                      QSize px)
{
    if (folder.isEmpty())
        return QString();
    const QString size = QStringLiteral("%1x%2.argb").arg(px.width()).arg(px.height());
    if (mode == cdtFaceUp)
        return QStringLiteral("%1/%2-%3").arg(folder).arg(card).arg(size);
    return QStringLiteral("%1/back%2-%3-%4-%5")
        .arg(folder)
        .arg(card)
        .arg(frame)
        .arg(background & 0xFFFFFF, 6, 16, QLatin1Char('0'))
        .arg(size);
}

// The images on disk: a short header (a tag, then a checksum of the pixels),
// then the pixels as they are in memory (premultiplied ARGB), which reads
// back in a fraction of the time a compressed picture would take. A file of
// the first format, without the checksum, is drawn again.
const QByteArray DiskImageTag = QByteArrayLiteral("tarvik-image-2\n");

// Written once every face of the deck is on disk at size `px`; it holds the
// tag of the images' format (the mark of the first format is empty).
QString completeMark(const QString &folder, QSize px)
{
    return folder.isEmpty()
               ? QString()
               : QStringLiteral("%1/complete-%2x%3").arg(folder).arg(px.width()).arg(px.height());
}

bool markedComplete(const QString &folder, QSize px)
{
    QFile mark(completeMark(folder, px));
    return !folder.isEmpty() && mark.open(QIODevice::ReadOnly) &&
           mark.read(DiskImageTag.size() + 1) == DiskImageTag;
}

// The size of a face on the screen the program starts on.
QSize startFaceSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? qRound(screen->devicePixelRatio() * 100) / 100.0 : 1.0;
    return QSize(qRound(CardW * ratio), qRound(CardH * ratio));
}

// True when this run may take every face of its screen from the disk.
bool allFacesOnDisk()
{
    return markedComplete(diskCacheFolder(), startFaceSize());
}

constexpr qsizetype ChecksumBytes = 8;

// A checksum of the pixels and their size, a few microseconds a face: every
// step is one to one, so a change in any one word of the pixels changes it.
quint64 checksum(const QImage &img)
{
    quint64 h = 0x9E3779B97F4A7C15u ^ (quint64(img.width()) << 32 | quint64(img.height()));
    const uchar *bits = img.constBits();
    const qsizetype bytes = img.sizeInBytes(); // a multiple of 4
    for (qsizetype i = 0; i < bytes; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, bits + i, std::size_t(qMin<qsizetype>(8, bytes - i)));
        h = (h ^ word) * 0x100000001B3u;
        h ^= h >> 29;
    }
    return h;
}

// Written beside the final name and put in its place whole, over a damaged
// file too, so a copy of the game reading the cache never sees half a file;
// two threads or two copies of the game may write the same image at once.
// False when the image is not on disk.
bool saveToDiskCache(const QImage &img, const QString &file)
{
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const quint64 sum = qToLittleEndian(checksum(img));
    out.write(DiskImageTag);
    out.write(reinterpret_cast<const char *>(&sum), ChecksumBytes);
    out.write(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
    return out.commit(); // false after any failed write
}

// The image kept in `file` if it is whole and of size `px`, else a null one.
QImage readFromDiskCache(const QString &file, QSize px)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QImage();
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    const qsizetype bytes = img.sizeInBytes();
    quint64 sum = 0;
    if (in.size() != DiskImageTag.size() + ChecksumBytes + bytes ||
        in.read(DiskImageTag.size()) != DiskImageTag ||
        in.read(reinterpret_cast<char *>(&sum), ChecksumBytes) != ChecksumBytes ||
        in.read(reinterpret_cast<char *>(img.bits()), bytes) != bytes ||
        qFromLittleEndian(sum) != checksum(img))
        return QImage();
    return img;
}

bool checkDeck(std::unique_ptr<QSvgRenderer> svg);

QImage renderFace(QSvgRenderer &svg, int card, QSize px)
{
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, faceElement(card), QRectF(QPointF(0, 0), px));
    return img;
}

// Reads the deck once more on a thread of its own and puts every face of
// size `px` on disk that is not there whole, then marks the set complete if
// every face is there. Hands the deck it read over to `owner`, if given.
std::unique_ptr<QSvgRenderer> fillDiskCache(const QString &deckFile, const QString &folder,
                                            QSize px, const std::atomic<bool> *stop, QThread *owner)
{
    auto svg = std::make_unique<QSvgRenderer>(deckFile);
    bool whole = svg->isValid();
    for (int card = 0; card < 52 && svg->isValid(); ++card) {
        if (*stop) {
            whole = false;
            break;
        }
        const QString file = diskCacheFile(folder, card, cdtFaceUp, -1, 0, px);
        if (readFromDiskCache(file, px).isNull() &&
            !saveToDiskCache(renderFace(*svg, card, px), file))
            whole = false;
    }
    if (whole) {
        QFile mark(completeMark(folder, px));
        if (mark.open(QIODevice::WriteOnly))
            mark.write(DiskImageTag);
    }
    if (owner)
        svg->moveToThread(owner);
    return svg;
}

void stopFillingDiskCache()
{
    Library &l = lib();
    if (l.filling) {
        l.stopFilling = true;
        l.filling->wait();
        l.filling.reset();
        l.stopFilling = false;
    }
    l.filled = QSize();
    l.repaired.reset();
}

void repairDone(int fill);

// After a face was rendered from the deck: the rest follow on another thread,
// one that runs only when a core is idle, so the game's own start and play
// never wait for it. A repair (a face missing or damaged on disk, with the
// deck not read this run) reads the deck there at the usual priority, draws
// again every face not whole on disk and puts it there; the areas that could
// not draw a face are painted again once it is done. No paint waits for the
// deck.
void startFillingDiskCache(QSize px, bool repair = false)
{
    Library &l = lib();
    const QString folder = diskCacheFolder();
    if (folder.isEmpty() || l.filled == px || (!repair && markedComplete(folder, px)))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (repair && (l.filling || !app))
        return; // one repair at a time: once the deck is read, faces are rendered at once
    stopFillingDiskCache();
    static const bool stopAtExit = [] {
        qAddPostRoutine(stopFillingDiskCache); // before the application object goes
        return true;
    }();
    (void)stopAtExit;
    if (repair)
        QFile::remove(completeMark(folder, px)); // the set on disk is not whole
    l.filled = px;
    const int fill = ++l.fills;
    QThread *owner = repair ? app->thread() : nullptr;
    QThread *thread = QThread::create([deckFile = l.deckFile, folder, px, owner] {
        auto svg = fillDiskCache(deckFile, folder, px, &lib().stopFilling, owner);
        if (owner)
            lib().repaired = std::move(svg); // read once the thread has ended
    });
    l.filling.reset(thread);
    if (repair)
        QObject::connect(thread, &QThread::finished, app, [fill] { repairDone(fill); });
    thread->start(repair ? QThread::InheritPriority : QThread::IdlePriority);
}

// On the program's thread, once a repair's thread has ended: its deck is the
// one the faces are rendered from from now on.
void repairDone(int fill)
{
    Library &l = lib();
    if (!l.filling || fill != l.fills)
        return; // stopped before it was done
    l.filling->wait();
    l.filling.reset();
    std::unique_ptr<QSvgRenderer> svg = std::move(l.repaired);
    if (l.deferred && !l.svg && svg) {
        l.deferred = false;
        checkDeck(std::move(svg));
    }
    for (const QPointer<QObject> &area : std::exchange(l.waiting, {})) {
        if (area && area->metaObject()->indexOfMethod("update()") >= 0)
            QMetaObject::invokeMethod(area, "update");
    }
}

// A paint needs a face the disk does not have whole, and the deck was not
// read this run: the face is drawn again on another thread, and the area
// painting, a widget or a window, is painted again then.
void repairLater(QPainter *dc, QSize px)
{
    Library &l = lib();
    QObject *area = dynamic_cast<QObject *>(dc->device());
    if (area && !l.waiting.contains(area))
        l.waiting.append(area);
    startFillingDiskCache(px, true);
}

bool knownImage(int card, int mode)
{
    if (mode == cdtFaceUp)
        return card >= 0 && card < 52;
    return mode == cdtBack &&
           (card == cdtEmptyDiscards || card == StockBack || card == cdtCross || card == cdtRing);
}

// The image for (card, mode, frame) at the painter's pixel ratio, rendered once.
const QPixmap *image(QPainter *dc, int card, int mode, unsigned background, int frame)
{
    Library &l = lib();
    if ((!l.svg && !l.deferred) || !knownImage(card, mode))
        return nullptr;
    // The scale from logical to device pixels of the surface actually painted:
    // a widget rendered into an image of another pixel ratio gets that ratio.
    const QTransform toDevice = dc->deviceTransform();
    qreal ratio = qMax(qAbs(toDevice.m11()), qAbs(toDevice.m22()));
    ratio = ratio > 0.1 ? qRound(ratio * 100) / 100.0 : 1.0;
    const QSize px(qRound(CardW * ratio), qRound(CardH * ratio));
    const quint64 key = (quint64(mode * 128 + card) << 48) | (quint64(frame + 1) << 40) |
                        (quint64(background & 0xFFFFFF) << 24) | (quint64(px.width()) << 12) |
                        quint64(px.height());
    auto it = l.cache.constFind(key);
    if (it != l.cache.constEnd())
        return &*it;

    const QString diskFile = diskCacheFile(diskCacheFolder(), card, mode, frame, background, px);
    if (!diskFile.isEmpty()) {
        QImage kept = readFromDiskCache(diskFile, px);
        if (!kept.isNull()) {
            QPixmap pm = QPixmap::fromImage(std::move(kept));
            pm.setDevicePixelRatio(ratio);
            return &*l.cache.insert(key, pm);
        }
    }
    if (mode == cdtFaceUp && !l.svg) {
        repairLater(dc, px);
        return nullptr;
    }

    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (mode == cdtFaceUp) {
        img = renderFace(*l.svg, card, px);
        startFillingDiskCache(px);
    } else {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px.width() / qreal(CardW), px.height() / qreal(CardH));
        if (card == StockBack)
            paintStockBack(p, frame);
        else if (card == cdtEmptyDiscards)
            paintPatternBack(p, QColor(150, 30, 40), QColor(230, 150, 150));
        else
            paintMarker(p, card, fromColorRef(background));
    }
    if (!diskFile.isEmpty() && !saveToDiskCache(img, diskFile) && mode == cdtFaceUp)
        QFile::remove(completeMark(diskCacheFolder(), px)); // the set on disk is not whole
    QPixmap pm = QPixmap::fromImage(std::move(img));
    pm.setDevicePixelRatio(ratio);
    ++l.renders;
    return &*l.cache.insert(key, pm);
}

} // namespace

void cdtPreload()
{
    Library &l = lib();
    if (l.svg || l.loading.valid())
        return;
    if (l.deckFile.isEmpty())
        l.deckFile = defaultDeckFile();
    // With every face on disk the deck is read only if one goes missing.
    if (allFacesOnDisk())
        return;
    l.loading = std::async(std::launch::async, parseDeck, l.deckFile, QThread::currentThread());
}

namespace {

// Takes the parsed deck if it is whole; otherwise notes which file failed.
bool checkDeck(std::unique_ptr<QSvgRenderer> svg)
{
    Library &l = lib();
    if (!svg->isValid() || !svg->elementExists(QStringLiteral("king_spade"))) {
        l.error = QCoreApplication::translate("cdt", "Nie można wczytać obrazów kart z pliku %1.\n"
                                                     "Zainstaluj pakiet kdegames-card-data-kf5.")
                      .arg(QDir::toNativeSeparators(l.deckFile));
        return false;
    }
    l.svg = std::move(svg);
    l.error.clear();
    return true;
}

} // namespace

bool cdtInit(int *width, int *height)
{
    Library &l = lib();
    if (!l.svg && !l.deferred) {
        if (l.deckFile.isEmpty())
            l.deckFile = defaultDeckFile();
        l.renders = 0;
        // Every face of this deck file is on disk from an earlier run: it is
        // read again only if one goes missing there.
        if (!l.loading.valid() && allFacesOnDisk()) {
            l.deferred = true;
            l.error.clear();
        } else {
            auto svg = l.loading.valid() ? l.loading.get()
                                         : parseDeck(l.deckFile, QThread::currentThread());
            if (!checkDeck(std::move(svg)))
                return false;
        }
    }
    *width = CardW;
    *height = CardH;
    return true;
}

bool cdtDraw(QPainter *dc, int x, int y, int card, int mode, unsigned background)
{
    const QPixmap *pm = image(dc, card, mode, background, -1);
    if (!pm)
        return false;
    dc->drawPixmap(QPointF(x, y), *pm);
    return true;
}

int cdtAnimate(QPainter *dc, int back, int x, int y, int frame)
{
    if (back != StockBack || frame < 0 || frame >= StockFrames)
        return 0;
    if (dc) {
        const QPixmap *pm = image(dc, back, cdtBack, cdtGreen, frame);
        if (!pm)
            return 0;
        dc->drawPixmap(QPointF(x, y), *pm);
    }
    return 1;
}

void cdtTerm()
{
    Library &l = lib();
    stopFillingDiskCache();
    l.waiting.clear();
    if (l.loading.valid())
        l.loading.wait();
    l.loading = {};
    l.cache.clear();
    l.svg.reset();
    l.deferred = false;
}

void cdtSetDiskCache(const QString &folder)
{
    lib().diskCache = folder;
}

QString cdtDeckFile()
{
    Library &l = lib();
    return l.deckFile.isEmpty() ? defaultDeckFile() : l.deckFile;
}

void cdtSetDeckFile(const QString &path)
{
    cdtTerm();
    lib().deckFile = path;
}

QString cdtError()
{
    return lib().error;
}

int cdtRenderCount()
{
    return lib().renders;
}
