/*
 * Types a text onto a widget one UTF-16 unit per step: Begin converts the text, Print appends the
 * next unit and starts the delays, and the end of a delay clears the waiting flag that holds Print
 * back. Begin has to come before the first Print, since with no units loaded Print marks the intro
 * done at once.
 */
#include "game/general/IntroPrinter.h"

#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Utf16.h"
#include "engine/ui/Ui.h"

namespace dr {

void IntroPrinter::Begin() { m_units = Utf8ToUtf16(m_content.text); }

void IntroPrinter::Print(AudioSource* voice) {
    if (m_done || m_waiting) return;
    if (m_index >= Length()) {
        // An empty intro has nothing to type.
        m_done = true;
        return;
    }
    const char16_t unit = m_units[size_t(m_index)];
    m_printed.push_back(unit);
    // The whole typed part is converted anew each time, so the two halves of a surrogate pair join
    // once the second is typed.
    if (m_content.area) m_content.area->text = Utf16ToUtf8(m_printed);
    auto play = [voice](const AudioClipPtr& clip) {
        if (voice && clip) voice->PlayOneShot(clip);
    };
    if (IsWhiteSpace(unit)) {
        play(m_content.space);
    } else if (!m_content.keys.empty()) {
        // Range must leave out its upper bound, as r indexes the list: three keys give 0, 1 or 2.
        const int r = m_owner.GetRandom().Range(0, int(m_content.keys.size()));
        play(m_content.keys[size_t(r)]);
    }
    // Raised before the delays start, since their end is what lowers it.
    m_waiting = true;
    m_index += 1;
    if (m_index >= Length()) {
        m_done = true; // the last character starts no delay
        return;
    }
    StartDelays();
}

void IntroPrinter::StartDelays() {
    Engine& engine = m_owner.GetEngine();
    if (m_content.touchInput) {
        for (const PointerAction& a : engine.Router().PointerActions())
            if (a.phase == PointerPhase::Down && a.pointerId != -1) m_owner.StartSequence(DelaySequence(0.f));
        m_owner.StartSequence(DelaySequence(m_content.printSpeed));
    } else if (engine.Input().IsButtonHeld("Interact")) {
        m_owner.StartSequence(DelaySequence(0.f));
    } else {
        m_owner.StartSequence(DelaySequence(m_content.printSpeed));
    }
}

Sequence IntroPrinter::DelaySequence(float seconds) {
    co_await WaitSeconds(seconds);
    m_waiting = false;
}

void IntroPrinter::Complete() {
    m_done = true;
    if (m_content.area) m_content.area->text = m_content.text;
}

} // namespace dr
