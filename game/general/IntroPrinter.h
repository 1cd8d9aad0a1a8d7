#pragma once
// The intro's typewriter, one part of the game controller: the intro text is typed one 16-bit
// unit a frame at most, each after a delay, with a key sound per character (a blank's own sound
// for white space). Holding "Interact" (on a touch build: a finger going down in a frame a
// character is typed) types the next one without the delay.
//
// Timing rests on the sequences' scheduling: a delay of 0 ends in the next frame, so with zero
// delays a character comes every second frame. Delays are never cancelled one by another:
// whichever ends first lets the next character come. Skipping stops them with all the owner's
// sequences, and the whole text stands on the widget at once.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Sequence.h"

namespace dr {

class AudioSource;
class Component;
class Text;

class IntroPrinter {
public:
    // The controller's fields the printer reads as they are each frame.
    struct Content {
        const std::string& text;                  // m_cutsceneText
        Text* const& area;                        // m_cutsceneTextArea
        const float& printSpeed;                  // m_printSpeed, seconds between characters
        const std::vector<AudioClipPtr>& keys;    // m_printSound
        const AudioClipPtr& space;                // m_printSpaceSound
        const bool& touchInput;                   // m_mobileTouchInput
    };
    IntroPrinter(Component& owner, Content content) : m_owner(owner), m_content(content) {}

    // Takes the text as it is now (the controller's creation): its length in 16-bit units.
    void Begin();
    // The frame's step: types the next character unless done or waiting; its sound plays on
    // `voice` (the player's audio source; none: silent).
    void Print(AudioSource* voice);
    // The whole text on the widget, done (the owner has stopped the delays).
    void Complete();

    bool Done() const { return m_done; }
    int Length() const { return int(m_units.size()); }
    int Index() const { return m_index; }

private:
    void StartDelays();
    Sequence DelaySequence(float seconds);

    Component& m_owner;
    Content m_content;
    std::u16string m_units;   // the text, as it is typed
    std::u16string m_printed; // what stands on the widget so far
    int m_index = 0;          // the next unit to type
    bool m_waiting = false;   // a character was typed and no delay has ended since
    bool m_done = false;      // every unit typed, or skipped
};

} // namespace dr
