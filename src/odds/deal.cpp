// SPDX-License-Identifier: GPL-3.0-or-later
// The deals of the odds tool: the same pack for the same seed as the game's.

#include "deal.h"

#include "cards.h"

namespace odds {

Game dealOf(unsigned seed)
{
    SeedRandom(seed);
    Game game;
    game.NewGame();
    return game;
}

const char *outcomeName(Verdict::Outcome o)
{
    return o == Verdict::Won ? "won" : o == Verdict::Lost ? "lost" : "unsettled";
}

std::string rulesText(const std::optional<Rules> &rules)
{
    return rules ? RulesName(*rules) : "this game's own";
}

} // namespace odds
