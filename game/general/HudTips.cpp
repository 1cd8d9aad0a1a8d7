/*
 * Loads the tip sentences, fills in item names and shows them on one text line for a limited time.
 * Parse accepts a file only as a whole, and Say builds the displayed sentence from the result.
 * Show puts that on the line and starts a hide sequence on the owner, keeping its handle in m_hide
 * so that the next tip can cancel it.
 */
#include "game/general/HudTips.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonText.h"
#include "engine/ui/Ui.h"

namespace dr {

namespace {
constexpr const char* kItem = "{item}";

// namesItem permits the placeholder but does not demand it: a needItem sentence without {item}
// passes.
struct TipKey {
    const char* key;
    TipKind kind;
    bool namesItem;
};
// A kind without a row here can be neither read nor reported missing. A new kind needs a row and a
// slot in TipTexts::sentence.
constexpr TipKey kKeys[] = {
    {"needItem", TipKind::NeedItem, true},   {"doorJammed", TipKind::DoorJammed, false},
    {"needAllPictures", TipKind::NeedAllPictures, false}, {"usedItem", TipKind::UsedItem, true},
    {"noPower", TipKind::NoPower, false},    {"tookItem", TipKind::TookItem, true},
};

bool Fail(std::string& error, const std::string& fileName, const std::string& what) {
    error = fileName + ": " + what;
    return false;
}
} // namespace

std::string TipTexts::Say(TipKind kind, const std::string& itemName) const {
    std::string out = sentence[size_t(kind)];
    // The search resumes after the inserted name, so a name that itself contains {item} cannot
    // loop forever. With "You need a {item}" and "Key", the match is at 11 and the search goes on
    // from 14.
    for (size_t at = out.find(kItem); at != std::string::npos; at = out.find(kItem, at + itemName.size()))
        out.replace(at, std::char_traits<char>::length(kItem), itemName);
    return out;
}

bool TipTexts::Parse(const std::string& text, const std::string& fileName, TipTexts& out, std::string& error) {
    nlohmann::json j;
    if (!ParseJsonText(text, fileName, j, error)) return false;
    if (!j.is_object()) return Fail(error, fileName, "expected an object of sentences by tip kind");
    // Filled locally and moved out at the end, so a failed parse leaves `out` untouched.
    TipTexts t;
    for (const auto& [key, value] : j.items()) {
        const TipKey* known = nullptr;
        for (const TipKey& k : kKeys)
            if (key == k.key) known = &k;
        if (!known) return Fail(error, fileName, key + ": no such tip kind");
        if (!value.is_string() || value.get<std::string>().empty())
            return Fail(error, fileName, key + ": expected a sentence (a text that is not empty)");
        const std::string s = value.get<std::string>();
        if (!known->namesItem && s.find(kItem) != std::string::npos)
            return Fail(error, fileName, key + ": this tip is about no item, so {item} has nothing to say");
        t.sentence[size_t(known->kind)] = s;
    }
    // Empty sentences were refused above, so an empty slot here means the key was absent.
    for (const TipKey& k : kKeys)
        if (t.sentence[size_t(k.kind)].empty()) return Fail(error, fileName, std::string(k.key) + ": missing");
    out = std::move(t);
    return true;
}

bool TipTexts::Load(TipTexts& out, std::string& error) {
    std::string text;
    if (!Assets::ReadText(kFile, text, error)) return false;
    return Parse(text, kFile, out, error);
}

HudTips::HudTips(Component& owner, Text* const& line, const float& showTime)
    : m_owner(owner), m_line(line), m_showTime(showTime) {}

void HudTips::Load() {
    std::string error;
    if (!TipTexts::Load(m_texts, error)) Log::Error("HudTips: " + error + "; the tip line stays silent");
}

void HudTips::SetLine(bool shown, const std::string& text) {
    if (!m_line) return;
    if (shown) m_line->GetObject().SetActive(true);
    m_line->text = text;
    if (!shown) m_line->GetObject().SetActive(false);
}

void HudTips::Clear() { SetLine(false, {}); }

void HudTips::Show(TipKind kind, const std::string& itemName) {
    if (kind == TipKind::Nothing) return;
    // Without this, a tip shown 2 seconds into an earlier 3-second one would be hidden after 1
    // second by the older wait.
    m_owner.StopSequence(m_hide);
    SetLine(true, m_texts.Say(kind, itemName));
    m_hide = m_owner.StartSequence(HideSequence());
}

Sequence HudTips::HideSequence() {
    co_await WaitSeconds(m_showTime);
    SetLine(false, {});
}

} // namespace dr
