#pragma once
// The named modes of a run that scenes pass as plain numbers: a fade's mode, an exit's kind and
// a HUD tip's kind. Event lists and the registered operations carry the numbers (scene files name
// them so); code says what it means with these, and the From functions are the one place a
// number becomes a mode (nullopt for a number that names none, which does nothing).
#include <optional>

namespace dr {

// ScreenFade's mode.
enum class FadeMode {
    Out = 0,   // fadeOutAnimName on the fade screen (the intro's end)
    In = 1,    // fadeInAnimName
    Death = 2, // the caught player's fade to the game-over panel
};

// MainMenuExit's kind: what leaving the level books for the menu.
enum class ExitKind {
    Menu = 0,       // back to the menu, nothing booked
    AfterDeath = 1, // the run's result, 100 XP a picture
    AfterWin = 2,   // the run's result, 250 XP a picture
};

// ShowTip's kind: which sentence the tip line says (assets/ui/tips.json).
enum class TipKind {
    NeedItem = 0,        // "You need a {item}"
    DoorJammed = 1,
    Nothing = 2,         // no tip at all
    NeedAllPictures = 3, // the exit before every picture is found
    UsedItem = 4,
    NoPower = 5,
    TookItem = 6,
};

inline std::optional<FadeMode> FadeModeFrom(int mode) {
    if (mode < 0 || mode > 2) return std::nullopt;
    return FadeMode(mode);
}
inline std::optional<ExitKind> ExitKindFrom(int kind) {
    if (kind < 0 || kind > 2) return std::nullopt;
    return ExitKind(kind);
}
inline std::optional<TipKind> TipKindFrom(int kind) {
    if (kind < 0 || kind > 6) return std::nullopt;
    return TipKind(kind);
}

} // namespace dr
