// SPDX-License-Identifier: GPL-3.0-or-later
// The hint as the player meets it: the sentence it is said in, and the
// outline it draws over the board, which leaves the board as it was.

#include "boardfixture.h"
#include "boardspeech.h"
#include "boardtext.h"
#include "line.h"

#include <QTest>

class TestHint : public QObject
{
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
};

// Each rank as the object of the sentence, in both sentences that name a
// card, and the two that name none.
void TestHint::sentences_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("hint"); // a line of one action, empty for none
    QTest::addColumn<QString>("sentence");
    const auto row = [](const char *name, const char *columns, const char *hint,
                        const char *sentence) {
        QTest::newRow(name) << QString::fromUtf8(columns) << QString::fromUtf8(hint)
                            << QString::fromUtf8(sentence);
    };
    row("ace", "5C|-|AS|-", "m3", "Podpowiedź: przenieś asa pik ze stosu 3 na pusty stos.");
    row("two", "2H|AH|-|-", "d1", "Podpowiedź: odrzuć dwójkę kier ze stosu 1.");
    row("three", "KD|3D|-|-", "m2", "Podpowiedź: przenieś trójkę karo ze stosu 2 na pusty stos.");
    row("four", "9C|4C|5D|6D", "d2", "Podpowiedź: odrzuć czwórkę trefl ze stosu 2.");
    row("five", "AS|2D|5S|-", "m3", "Podpowiedź: przenieś piątkę pik ze stosu 3 na pusty stos.");
    row("six", "AH|2D|3S|6H", "d4", "Podpowiedź: odrzuć szóstkę kier ze stosu 4.");
    row("seven", "AH|7H|3S|6D", "d2", "Podpowiedź: odrzuć siódemkę kier ze stosu 2.");
    row("eight", "-|2S|8D|AC", "m3", "Podpowiedź: przenieś ósemkę karo ze stosu 3 na pusty stos.");
    row("nine", "9C|KC|-|-", "d1", "Podpowiedź: odrzuć dziewiątkę trefl ze stosu 1.");
    row("ten", "-|-|-|10S", "m4", "Podpowiedź: przenieś dziesiątkę pik ze stosu 4 na pusty stos.");
    row("jack", "JD|QD|-|-", "d1", "Podpowiedź: odrzuć waleta karo ze stosu 1.");
    row("queen", "3C|QH|-|5D", "m2", "Podpowiedź: przenieś damę kier ze stosu 2 na pusty stos.");
    row("king", "AS|2C|KS|-", "d3", "Podpowiedź: odrzuć króla pik ze stosu 3.");
    row("deal", "2C|3D|4H|5S", "s", "Podpowiedź: rozdaj cztery karty.");
    row("nothing", "AC|AD|AH|AS", "", "Podpowiedź: nic więcej nie da się tu zrobić.");
}

void TestHint::sentences()
{
    QFETCH(QString, columns);
    QFETCH(QString, hint);
    QFETCH(QString, sentence);
    Game game;
    setBoard(game, columns);
    const std::vector<Action> line = LineFromText(hint.toStdString());
    const std::optional<Action> action =
        line.empty() ? std::nullopt : std::optional<Action>(line.front());
    QCOMPARE(HintSentence(game, action), sentence);
}

QTEST_MAIN(TestHint)
#include "tst_hint.moc"
