// SPDX-License-Identifier: GPL-3.0-or-later
// Rules: games per second of random play through the rules alone, no window.

#include "actions.h"
#include "cards.h"
#include "game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char *argv[])
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 20000;
    // Both random sources start from fixed seeds, so every run with the same GAMES makes the same
    // choices.
    SeedRandom(1);
    std::mt19937 rng(1);
    Game game;
    long long actions = 0, points = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int g = 0; g < games; ++g) {
        game.NewGame();
        // The 2,000-step cap ends a game whose random play never runs out of legal actions.
        for (int step = 0; step < 2000; ++step) {
            const Actions legal = LegalActions(game);
            if (legal.empty())
                break;
            // Picks one of the first legal.count actions at random.
            Apply(game, legal.list[rng() % unsigned(legal.count)]);
            ++actions;
        }
        // The score is taken whether the game ended or hit the cap, and feeds the printed mean.
        points += game.Score;
    }
    // The timing covers dealing, finding legal actions and applying them.
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("rules: %.0f games/s of random play (%d games, %.0f actions a game, mean score "
                "%.1f)\n",
                games / s, games, double(actions) / games, double(points) / games);
    return 0;
}
