// SPDX-License-Identifier: GPL-3.0-or-later
#include "pomoc.h"
#include "ui_pomoc.h"

#include "forms.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The button's picture: a check mark, in colour and greyed, 18 x 18 each.
QIcon closeGlyphs(qreal ratio)
{
    // Draws one state of the tick into an 18 x 18 logical pixmap. The path is stroked twice, first
    // with the 4.5-wide edge colour and then with the 2.5-wide fill on top, so the edge shows as a
    // rim (4.5 - 2.5) / 2 = 1 unit wide on each side.
    auto glyph = [ratio](QColor fill, QColor edge) {
        // The physical size is scaled by the ratio, so a ratio of 2 gives 36 x 36 pixels.
        // setDevicePixelRatio then lets Qt treat the pixmap as 18 x 18 logical units, which keeps
        // it sharp on high-density screens.
        QPixmap pm(QSize(18, 18) * ratio);
        pm.setDevicePixelRatio(ratio);
        // A new QPixmap holds undefined pixels, so it is cleared to transparent before anything is
        // drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tick;
        tick.moveTo(2.5, 9.5);
        tick.lineTo(7, 14.5);
        tick.lineTo(15.5, 3.5);
        // The edge has to be drawn before the fill; in the other order the wide dark stroke would
        // cover the coloured centre.
        p.setPen(QPen(edge, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        p.setPen(QPen(fill, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        return pm;
    };
    // QIcon picks the Disabled pixmap by itself whenever the button is disabled, so both states
    // have to be added here.
    QIcon icon;
    icon.addPixmap(glyph(QColor(40, 170, 40), QColor(0, 90, 0)), QIcon::Normal);
    icon.addPixmap(glyph(QColor(200, 200, 200), QColor(128, 128, 128)), QIcon::Disabled);
    return icon;
}

} // namespace

// The generated form is held by a unique_ptr, so it is freed together with the dialog.
TFPomoc::TFPomoc(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFPomoc>())
{
    ui->setupUi(this);
    // Only a title bar and a close button are requested: no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The dialog cannot be resized; the help text and the button stay at the size this fixed size
    // is set to.
    setFixedSize(596, 392);
    UsePixelFonts(this);
    // The ratio is read once, here, from the dialog's screen at construction time.
    ui->bitZamknij->setIcon(closeGlyphs(devicePixelRatioF()));
    // Each HelpLines entry becomes one line of the memo. An empty entry gives an empty line
    // between paragraphs.
    ui->Memo1->setPlainText(HelpLines().join(u'\n'));
    // The dialog opens with the focus on the close button rather than on the memo.
    ui->bitZamknij->setFocus();

    // Key preview: the window sees every key before the control that has the focus.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // A click ends the dialog with accept(). Escape goes through FormKeyDown and close() instead,
    // so the two ways out leave different results.
    connect(ui->bitZamknij, &QPushButton::clicked, this, &TFPomoc::bitZamknijClick);
}

// The destructor is defined here, where Ui::TFPomoc is a complete type, because the unique_ptr
// needs the full type to delete it.
TFPomoc::~TFPomoc() = default;

// Centring is done after the base handler has run, and only when the dialog has a parent to centre
// over.
void TFPomoc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        CentreOver(this, parentWidget(), frameGeometry().size());
}

// This filter is installed on every child. Each key press is offered to FormKeyDown before the
// focused control sees it, and returning true consumes the event.
bool TFPomoc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFPomoc::FormKeyDown(QKeyEvent *event)
{
    // Any key other than Escape returns false, so it reaches the focused control as usual.
    if (event->key() != Qt::Key_Escape)
        return false;
    // QDialog's close handling rejects a visible dialog, so exec() returns Rejected here, while
    // the button returns Accepted.
    close();
    return true;
}

void TFPomoc::bitZamknijClick()
{
    // Ends a modal exec() with QDialog::Accepted.
    accept();
}

QStringList TFPomoc::HelpLines()
{
    // Entries that hold only spaces act as indents or blank lines. Every other entry is one line
    // of the rules text, which the constructor joins with newlines.
    return {
        QStringLiteral("     "),
        QStringLiteral(
            "Prosta gra w karty \"Tarvik\" zaczyna się od rozłożenia na stole czterech "),
        QStringLiteral("odkrytych kart. Po prawej stronie leży talia kart pozostałych, ułożonych "),
        QStringLiteral("grzbietem do góry."),
        QStringLiteral("     Jeżeli istnieje 2 lub więcej kart w tym samym kolorze to klik myszą "
                       "na karcie o "),
        QStringLiteral(
            "najmniejszej wartości odrzuca tę kartę do widocznego (prostokat) magazynu "),
        QStringLiteral(
            "poniżej tych kart. Jeżeli nie ma widocznych kart w tym samym kolorze to klik na "),
        QStringLiteral(
            "talii kart pozostałych otworzy kolejne 4 karty by gracz ponownie przystąpił do "),
        QStringLiteral("odrzucania zdublowanych kart na takich samych zasadach."),
        QStringLiteral(""),
        QStringLiteral(
            "Gdy w talii kart pozostałych nie ma już żadnej karty (widać znak \"X\"), a na "),
        QStringLiteral(
            "stole nie da się odrzucić już żadnej karty, gra jest skończona. Gracz, który "),
        QStringLiteral(
            "po naciśnięciu przycisku \"Nowa gra\" wpisał swoje nazwisko w okienku \"Gracz\", "),
        QStringLiteral("otrzymuje tyle punktów, ile kart zdołał w trakcie gry przenieść "),
        QStringLiteral("do magazynu."),
        QStringLiteral(" "),
        QStringLiteral(
            "Program prowadzi rejestr 10 najlepszych graczy. Ich nazwiska i zdobyte punkty "),
        QStringLiteral(
            "pokazuje przycisk \"Wyniki\". Rejestr jest zapisany w pliku \"Tarvik.tvk\" "),
        QStringLiteral("i uaktualniany po każdej grze, więc wyniki zostają zachowane także po "),
        QStringLiteral("zamknięciu programu."),
        QStringLiteral(""),
        QStringLiteral(
            "Jeżeli w wyniku odrzucania kart opróżni się cały stos (kolumna kart) i pojawi "),
        QStringLiteral("się znak \"O\", warto wybrać najlepszą kartę z innego stosu. Klik prawym "),
        QStringLiteral("przyciskiem myszy na tej karcie przeniesie ją na wolne miejsce, co daje "),
        QStringLiteral("większe szanse na odrzucenie kolejnych "),
        QStringLiteral("kart."),
        QStringLiteral(""),
        QStringLiteral(
            "W najlepszym przypadku (według rachunku prawdopodobieństwa mniej więcej raz "),
        QStringLiteral(
            "na 270 gier) na stole zostają tylko cztery asy. Wszystkie pozostałe karty "),
        QStringLiteral("trafiają wtedy do magazynu, a gracz zdobywa maksymalną liczbę "),
        QStringLiteral("punktów: 48."),
    };
}
