#pragma once
// The run's result and its hand-over to the menu, one part of the game controller: how long the
// run has lasted, whether it ended in a win or a catch, the XP an exit books and the end panels'
// figures; then the exit itself (MainMenuExit) and playing the level again (TryAgain).
//
// The exit writes the result and the way back as one change of the store: "ReturnFromGame",
// "CollectedPictures", "RunEnding" and "PLUS_XP" for an exit after a death or a win, and always
// "GameLevel" (the menu, for the loading scene). When that change cannot be kept (a full disk)
// the menu is opened straight away, without the result, rather than the level again.
#include <string>

#include "game/general/RunModes.h"

namespace dr {

class Component;

class RunResult {
public:
    struct Content {
        const int& found;                // m_currenPicturestCount
        const int& needed;               // m_needPicturesCount
        const std::string& loadingScene; // m_loadingSceneName
        const std::string& menuScene;    // m_mainMenuSceneName
    };
    RunResult(Component& owner, Content content) : m_owner(owner), m_content(content) {}

    // The applied difficulty's m_XP_Multiplayer (0 until one is applied).
    void SetXpMultiplier(float multiplier) { m_xpMultiplier = multiplier; }
    float XpMultiplier() const { return m_xpMultiplier; }

    // The frame's game time counts while the run is neither won nor lost.
    void Tick(float deltaTime);
    void MarkWon() { m_won = true; }
    void MarkCaught() { m_caught = true; }
    bool Won() const { return m_won; }
    bool Caught() const { return m_caught; }
    float Seconds() const { return m_seconds; }

    // The XP an exit of `kind` books now: found × 100 (after a death) or × 250 (after a win) as
    // a 32-bit product, times the multiplier in float, halves to the even neighbour; 0 for a
    // kind that books nothing.
    int EarnedXp(int kind) const;
    // `format` with {found}, {needed}, {time} (m:ss of game time) and {xp} (of `xpKind`).
    std::string Figures(const std::string& format, int xpKind) const;

    // MainMenuExit: the hand-over, then the loading scene (or the menu, see above).
    void HandOver(ExitKind kind);
    // TryAgain: the same level with the same enemy set and difficulty, nothing booked.
    void PlayAgain();

private:
    Component& m_owner;
    Content m_content;
    float m_xpMultiplier = 0.f;
    bool m_won = false;
    bool m_caught = false;
    float m_seconds = 0.f;
};

} // namespace dr
