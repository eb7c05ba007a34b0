#include "forms.h"

#include <QFont>
#include <QWidget>

void UsePixelFonts(QWidget *form)
{
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Tahoma"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                                  QStringLiteral("DejaVu Sans Condensed"));
        return true;
    }();
    (void)substituted;

    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    for (QWidget *w : widgets) {
        if (!w->testAttribute(Qt::WA_SetFont) || w->font().pointSizeF() <= 0)
            continue;
        QFont f = w->font();
        f.setPixelSize(qRound(f.pointSizeF() * 96.0 / 72.0));
        w->setFont(f);
    }
}

void CentreOver(QWidget *window, const QWidget *over, const QSize &outer)
{
    QRect r(QPoint(0, 0), outer);
    r.moveCenter(over->frameGeometry().center());
    window->move(qMax(0, r.left()), qMax(0, r.top()));
}
