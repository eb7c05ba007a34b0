// SPDX-License-Identifier: GPL-3.0-or-later
// Card codes and dealing from one pack.

#include "cards.h"

#include <QTest>

#include <set>

class TestCards : public QObject
{
    Q_OBJECT

private slots:
    // Clearing CardUsed before each test gives it a full pack; dealing sets these flags, and they
    // would otherwise carry over into the next test.
    void init() { CardUsed.fill(0); }

    void splitCard_data();
    void splitCard();
    void makeCardTakesLowBytes_data();
    void makeCardTakesLowBytes();
    void betweenIsInclusive();
    void fiftyTwoDealsArePermutation();
    void fiftyThirdDealStartsFreshPack();
    void lastRemainingCardIsDealt();
    void randomStaysInRangeAndCoversIt();
    void packOfIsTheGeneratorsPack_data();
    void packOfIsTheGeneratorsPack();
};

// Codes run rank*4+suit, so 38 is 9*4+2, the ten of hearts. Any code outside 0..51 splits to suit
// 0, rank 0.
void TestCards::splitCard_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("suit");
    QTest::addColumn<int>("rank");
    QTest::newRow("ace of clubs") << 0 << 0 << 0;
    QTest::newRow("ace of spades") << 3 << 3 << 0;
    QTest::newRow("two of clubs") << 4 << 0 << 1;
    QTest::newRow("ten of hearts") << 38 << 2 << 9;
    QTest::newRow("king of spades") << 51 << 3 << 12;
    QTest::newRow("past the pack") << 52 << 0 << 0;
    QTest::newRow("negative") << -1 << 0 << 0;
    QTest::newRow("far out") << 4000 << 0 << 0;
}

void TestCards::splitCard()
{
    QFETCH(int, code);
    QFETCH(int, suit);
    QFETCH(int, rank);
    // The suit sits in the low byte and the rank in the high byte.
    const std::uint16_t split = SplitCard(code);
    QCOMPARE(split & 0xFF, suit);
    QCOMPARE(split >> 8, rank);
    if (code >= 0 && code < 52 && rank > 0)
        QCOMPARE(MakeCard(rank, suit), code); // a value of 1..12 gives the card back
}

// MakeCard keeps only the low byte of each argument and returns value*4+suit. 0x10C keeps 12,
// giving 12*4+1 = 49; -1 keeps 255, giving 1020. Nothing holds the result inside the pack, so
// value 14 gives 56.
void TestCards::makeCardTakesLowBytes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("suit");
    QTest::addColumn<int>("code");
    QTest::newRow("king of spades") << 12 << 3 << 51;
    QTest::newRow("ace value gives past the pack") << 14 << 0 << 56;
    QTest::newRow("high bits of value dropped") << 0x10C << 1 << 49;
    QTest::newRow("high bits of suit dropped") << 1 << 0x302 << 6;
    QTest::newRow("negative value is its low byte") << -1 << 0 << 255 * 4;
}

void TestCards::makeCardTakesLowBytes()
{
    QFETCH(int, value);
    QFETCH(int, suit);
    QFETCH(int, code);
    QCOMPARE(MakeCard(value, suit), code);
}

void TestCards::betweenIsInclusive()
{
    QVERIFY(Between(4, 4, 7));
    QVERIFY(Between(7, 4, 7));
    QVERIFY(!Between(3, 4, 7));
    QVERIFY(!Between(8, 4, 7));
    QVERIFY(Between(-5, -5, -5));
    // A range whose low end lies above its high end holds nothing, even for a value between them.
    QVERIFY(!Between(0, 1, -1));
}

void TestCards::fiftyTwoDealsArePermutation()
{
    // A fixed seed makes any failing deal repeat exactly on the next run.
    SeedRandom(7);
    std::set<int> seen;
    for (int i = 0; i < 52; ++i) {
        QVERIFY(!DeckExhausted());
        const int code = DealCard();
        QVERIFY(code >= 0 && code < 52);
        QVERIFY2(seen.insert(code).second, "a card was dealt twice from one pack");
    }
    // The pack reports itself exhausted only after the 52nd card, not before.
    QVERIFY(DeckExhausted());
}

void TestCards::fiftyThirdDealStartsFreshPack()
{
    SeedRandom(11);
    for (int i = 0; i < 52; ++i)
        DealCard();
    // The 53rd deal starts a fresh pack, so afterwards exactly one flag is set: the card just
    // dealt.
    const int code = DealCard();
    QVERIFY(code >= 0 && code < 52);
    int used = 0;
    for (auto flag : CardUsed)
        used += flag ? 1 : 0;
    QCOMPARE(used, 1);
    QVERIFY(CardUsed[static_cast<std::size_t>(code)]);
}

void TestCards::lastRemainingCardIsDealt()
{
    // With 51 flags set, only card 29 is left, so the deal must return it whatever the seed draws.
    CardUsed.fill(1);
    CardUsed[29] = 0;
    SeedRandom(3);
    QCOMPARE(DealCard(), 29);
    QVERIFY(DeckExhausted());
}

void TestCards::randomStaysInRangeAndCoversIt()
{
    SeedRandom(1);
    std::array<int, 52> hits{};
    // 52*400 draws expect 400 per code; the 300..500 band lets a fair generator pass with this
    // seed while catching a skewed one.
    for (int i = 0; i < 52 * 400; ++i) {
        const int r = Random(52);
        QVERIFY(r >= 0 && r < 52);
        ++hits[static_cast<std::size_t>(r)];
    }
    for (int h : hits)
        QVERIFY2(h > 300 && h < 500, "a card code is far from its fair share");
    // Random(1) has only one possible result, 0.
    QCOMPARE(Random(1), 0);
}

void TestCards::packOfIsTheGeneratorsPack_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("0") << quint32(0);
    QTest::newRow("noon") << quint32(43200000);
    QTest::newRow("the last") << quint32(4294967295u);
}

// A pack dealt on its own generator is the pack DealCard deals after the
// same seed, and its next number is the one the generator draws next; the
// program's generator is left alone.
void TestCards::packOfIsTheGeneratorsPack()
{
    QFETCH(quint32, seed);
    // Drawing once after seed 99 records the generator's next number. Reseeding to 99 and then
    // drawing again after PackOf shows that PackOf did not advance the program's generator.
    SeedRandom(99);
    const std::uint32_t untouched = RandomNumber();
    SeedRandom(99);
    const SeededPack pack = PackOf(seed);
    QCOMPARE(RandomNumber(), untouched);
    SeedRandom(seed);
    for (int card : pack.cards)
        QCOMPARE(DealCard(), card);
    // pack.next must equal the number drawn after the same 52 deals.
    QCOMPARE(RandomNumber(), pack.next);
}

QTEST_APPLESS_MAIN(TestCards)
#include "tst_cards.moc"
