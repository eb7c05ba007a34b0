// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: its text, its design, and every way it closes.

#include "boardfixture.h"
#include "modalbox.h"
#include "pomoc.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Looks the editor up by its object name, so it finds the memo only in a window built with that
// name; a window without that child gives null.
QPlainTextEdit *memoOf(QWidget *help)
{
    return help->findChild<QPlainTextEdit *>("Memo1");
}

} // namespace

// Each private slot is one Qt Test case; closesWith runs once for every row that closesWith_data
// adds.
class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void textHasSixParagraphsInThirtyOneLines();
    void windowAsDesigned();
    void closesWith_data();
    void closesWith();
    void eachOpeningShowsTheOriginalText();
};

// The help text is checked by its shape rather than whole: 31 lines, a first line of five blanks,
// the second paragraph word for word, then the blank separators after it.
void TestHelp::textHasSixParagraphsInThirtyOneLines()
{
    const QStringList lines = TFPomoc::HelpLines();
    QCOMPARE(lines.size(), 31);
    QCOMPARE(lines.first(), QString("     "));
    const int second = lines.indexOf(
        "     Jeżeli istnieje 2 lub więcej kart w tym samym kolorze to klik myszą na karcie o ");
    QVERIFY(second > 1);
    QCOMPARE(
        lines.mid(second, 5),
        QStringList({
            "     Jeżeli istnieje 2 lub więcej kart w tym samym kolorze to klik myszą na karcie o ",
            "najmniejszej wartości odrzuca tę kartę do widocznego (prostokat) magazynu ",
            "poniżej tych kart. Jeżeli nie ma widocznych kart w tym samym kolorze to klik na ",
            "talii kart pozostałych otworzy kolejne 4 karty by gracz ponownie przystąpił do ",
            "odrzucania zdublowanych kart na takich samych zasadach.",
        }));
    // Paragraphs 3 to 6 follow an empty line, a line of one blank, and two empty lines.
    QStringList separators;
    // The scan starts after the second paragraph, so the five-blank first line is not counted
    // among the separators.
    for (int i = second + 5; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            separators << lines[i];
    }
    QCOMPARE(separators, QStringList({"", " ", "", ""}));
    const int third = second + 6;
    // indexOf compares whole lines, so it finds the one-blank separator before paragraph four, not
    // the five-blank first line.
    const int fourth = lines.indexOf(" ");
    QVERIFY(lines[fourth - 1].endsWith("do magazynu."));
    QVERIFY(lines.mid(third, fourth - third).join("").contains("\"X\""));
    QVERIFY(lines.mid(fourth).join("").contains("Tarvik.tvk"));
    // lastIndexOf("") is the empty line before the sixth paragraph, so the line above it ends the
    // fifth.
    QCOMPARE(lines[lines.lastIndexOf("") - 1], QString("kart."));
    QVERIFY(lines.mid(lines.lastIndexOf("")).join("").contains("48"));
}

void TestHelp::windowAsDesigned()
{
    TFPomoc help;
    QCOMPARE(help.windowTitle(), QString("Pomoc"));
    QCOMPARE(help.size(), QSize(596, 392));
    // Equal minimum and maximum sizes mean the player cannot resize the window.
    QCOMPARE(help.minimumSize(), help.maximumSize());
    QCOMPARE(help.font().pixelSize(), 13);
    QVERIFY(help.font().bold());
    auto *button = help.findChild<QPushButton *>("bitZamknij");
    QCOMPARE(button->geometry(), QRect(232, 8, 153, 28));
    QCOMPARE(button->text(), QString("&Zamknij"));
    QCOMPARE(button->iconSize(), QSize(18, 18));
    const QIcon icon = button->icon();
    QVERIFY(!icon.isNull());
    // The disabled pixmap must differ from the normal one, so the button gets its own look when
    // disabled.
    QVERIFY(icon.pixmap(18, 18, QIcon::Normal).toImage() !=
            icon.pixmap(18, 18, QIcon::Disabled).toImage());
    QCOMPARE(help.findChild<QWidget *>("pnlDolny")->height(), 41);
    QCOMPARE(memoOf(&help)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memoOf(&help)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The memo takes typing; eachOpeningShowsTheOriginalText checks that such edits do not outlive
    // the window.
    QVERIFY(!memoOf(&help)->isReadOnly());
}

void TestHelp::closesWith_data()
{
    // The key and modifiers are kept as ints and cast back to Qt::Key and Qt::KeyboardModifiers in
    // closesWith.
    QTest::addColumn<bool>("focusMemo");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter on the button") << false << int(Qt::Key_Return) << 0;
    QTest::newRow("Space on the button") << false << int(Qt::Key_Space) << 0;
    QTest::newRow("Escape on the button") << false << int(Qt::Key_Escape) << 0;
    // With focusMemo set, the key goes to the memo, so Escape must close the window even from the
    // editor.
    QTest::newRow("Escape in the memo") << true << int(Qt::Key_Escape) << 0;
    QTest::newRow("Shift+Escape in the memo")
        << true << int(Qt::Key_Escape) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+Escape")
        << true << int(Qt::Key_Escape) << int(Qt::ControlModifier | Qt::AltModifier);
}

// Opened with "Pomoc" on the main window, as the player does.
void TestHelp::closesWith()
{
    QFETCH(bool, focusMemo);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    BoardFixture f;
    QString focused; // the name of the control that has the focus
    QString title;
    QPoint offCentre;
    bool closedAtOnce = false;
    // This runs once the event loop turns, which happens inside the help window's modal loop
    // opened by the click below. Nothing is checked here: the lambda only stores what it sees, and
    // the checks follow after the click returns.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *help = QApplication::activeModalWidget();
        title = help->windowTitle();
        offCentre = help->frameGeometry().center() - f.form->frameGeometry().center();
        if (focusMemo) {
            memoOf(help)->setFocus();
            // A and Return go into the memo as text, and neither may close the window before the
            // key under test.
            QTest::keyClick(memoOf(help), Qt::Key_A); // typing stays in the memo
            QTest::keyClick(memoOf(help), Qt::Key_Return);
        }
        QWidget *target = help->focusWidget(); // where the window sends the keys
        focused = target->objectName();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // This is read right after the key, before the modal loop ends, so the window must hide on
        // that key press itself.
        closedAtOnce = !help->isVisible();
    });
    // The click returns only when the help window's modal loop ends, which the lambda's key press
    // causes.
    QTest::mouseClick(f.child("btnPomoc"), Qt::LeftButton);
    QCOMPARE(title, QString("Pomoc"));
    QVERIFY2(offCentre.manhattanLength() <= 4, "the help window is not centred over the board");
    QCOMPARE(focused, QString(focusMemo ? "Memo1" : "bitZamknij"));
    QVERIFY(closedAtOnce);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(f.form->findChildren<TFPomoc *>().isEmpty()); // destroyed when it closes
}

void TestHelp::eachOpeningShowsTheOriginalText()
{
    BoardFixture f;
    QStringList texts;
    for (int round = 0; round < 2; ++round) {
        // Scheduled anew in each round, before the click that opens the window in that round.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *help = QApplication::activeModalWidget();
            QPlainTextEdit *memo = memoOf(help);
            texts << memo->toPlainText();
            memo->setFocus();
            QTest::keyClicks(memo, "Notatka gracza");
            QVERIFY(memo->toPlainText() != texts.last());
            QTest::mouseClick(help->findChild<QPushButton *>("bitZamknij"), Qt::LeftButton);
        });
        QTest::mouseClick(f.child("btnPomoc"), Qt::LeftButton);
    }
    QCOMPARE(texts.size(), 2);
    // The first opening shows HelpLines joined by newlines, and the second must show the same text
    // despite the typing in the first.
    QCOMPARE(texts[0], TFPomoc::HelpLines().join(u'\n'));
    QCOMPARE(texts[1], texts[0]);
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
