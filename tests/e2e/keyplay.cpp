// SPDX-License-Identifier: GPL-3.0-or-later
// The score the game reaches from the deal of SEED after the keys KEYS, as
// the end-to-end test types them: keyplay SEED KEYS...
//   1..4    a left press on that column    c1..c4  a right press
//   5       a deal                          z       Ctrl+Z
// The game's deal at a frozen clock is the deal of the milliseconds since
// midnight (UTC) it shows.

#include "cards.h"
#include "game.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyplay SEED KEYS...\n");
        return 2;
    }
    SeedRandom(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
    Game game;
    game.NewGame();
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "5")
            game.Deal();
        else if (key == "z")
            game.TakeBack();
        else if (key.size() == 2 && key[0] == 'c')
            game.MoveToEmptyColumn(key[1] - '0');
        else
            game.ThrowOut(key[0] - '0');
    }
    std::printf("%d\n", game.Score);
    return 0;
}
