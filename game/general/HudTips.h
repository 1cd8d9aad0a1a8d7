#pragma once
// The HUD's tip line, one part of the game controller: a sentence for a few seconds saying why
// something did not work or what was just taken or used. A newer tip replaces the text and
// restarts the time; a tip stays exactly its show time of game time (so not while paused).
//
// The sentences are data, assets/text/tips.json, one per kind (TipKind, RunModes.h):
//   {"needItem": "You need a {item}", "doorJammed": "...", "needAllPictures": "...",
//    "usedItem": "Used a {item}", "noPower": "...", "tookItem": "You take a {item}"}
// Every key is required and no other is allowed; {item} (the catalogue name of the item the tip
// is about) may appear only in needItem, usedItem and tookItem. A level whose tips file breaks a
// rule is refused at load with the file, the key and what is wrong (GameControll's check).
#include <array>
#include <string>

#include "engine/core/Sequence.h"
#include "game/general/RunModes.h"

namespace dr {

class Component;
class Text;

struct TipTexts {
    static constexpr const char* kFile = "text/tips.json";
    std::array<std::string, 7> sentence; // by TipKind; Nothing's stays empty

    // The sentence of `kind` with `itemName` for {item}; empty for TipKind::Nothing.
    std::string Say(TipKind kind, const std::string& itemName) const;
    // Reads `text` (named `fileName` in messages); false with "<file>: <key>: <what>" otherwise.
    static bool Parse(const std::string& text, const std::string& fileName, TipTexts& out, std::string& error);
    // Reads kFile from the assets.
    static bool Load(TipTexts& out, std::string& error);
};

class HudTips {
public:
    // `line` and `showTime` are the controller's m_TipText and m_TipShowTime (read as they are at
    // each tip); the hide waits are sequences of `owner`.
    HudTips(Component& owner, Text* const& line, const float& showTime);

    // Loads the sentences; logs and keeps none (tips then show nothing) when the file is broken,
    // which a loaded level has already been checked against.
    void Load();
    // The tip line empty and hidden (the run's start).
    void Clear();
    // Shows the sentence of `kind` about `itemName` and hides it m_TipShowTime seconds later,
    // cancelling the hide an earlier tip left running. TipKind::Nothing does nothing at all.
    // When the owner stops all its sequences (the intro skipped) the pending hide goes with
    // them, and the tip on screen stays until the next one's time is up.
    void Show(TipKind kind, const std::string& itemName);

private:
    Sequence HideSequence();
    void SetLine(bool shown, const std::string& text);

    Component& m_owner;
    Text* const& m_line;
    const float& m_showTime;
    TipTexts m_texts;
    SequenceHandle m_hide;
};

} // namespace dr
