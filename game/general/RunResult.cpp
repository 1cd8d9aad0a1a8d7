#include "game/general/RunResult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "game/general/HandOver.h"

namespace dr {

void RunResult::Tick(float deltaTime) {
    if (!m_won && !m_caught) m_seconds += deltaTime;
}

int RunResult::EarnedXp(int kind) const {
    if (kind != int(ExitKind::AfterDeath) && kind != int(ExitKind::AfterWin)) return 0;
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(m_content.found) *
                                                 static_cast<uint32_t>(kind == 1 ? 100 : 250));
    float value = std::nearbyint(m_xpMultiplier * static_cast<float>(product));
    // Beyond what the key's 32 bits hold (a designer's absurd multiplier), keep the nearest end.
    if (!(value >= -2147483648.f)) value = -2147483648.f;
    if (value >= 2147483648.f) value = 2147483520.f;
    return static_cast<int32_t>(value);
}

std::string RunResult::Figures(const std::string& format, int xpKind) const {
    const int seconds = static_cast<int>(std::floor(std::max(m_seconds, 0.f)));
    char time[32];
    std::snprintf(time, sizeof time, "%d:%02d", seconds / 60, seconds % 60);
    const std::pair<const char*, std::string> fields[] = {
        {"{found}", std::to_string(m_content.found)},
        {"{needed}", std::to_string(m_content.needed)},
        {"{time}", time},
        {"{xp}", std::to_string(EarnedXp(xpKind))},
    };
    std::string out;
    for (size_t i = 0; i < format.size();) {
        bool replaced = false;
        for (const auto& [name, value] : fields) {
            const size_t n = std::char_traits<char>::length(name);
            if (format.compare(i, n, name) == 0) {
                out += value;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += format[i++];
    }
    return out;
}

void RunResult::HandOver(ExitKind kind) {
    Engine& engine = m_owner.GetEngine();
    Prefs& prefs = engine.GetPrefs();
    // The result and the way back are one change: killed halfway, the menu must not credit an
    // earlier run's gain under a fresh "ReturnFromGame".
    Prefs::Transaction handOver(prefs);
    if (kind != ExitKind::Menu) {
        prefs.SetInt(handover::kReturnFromGame, 1);
        prefs.SetInt("CollectedPictures", m_content.found);
        // Our own key beside the booked result, so the menu can tell an escape from a death.
        prefs.SetInt("RunEnding", int(kind));
        prefs.SetInt(handover::kPlusXp, EarnedXp(int(kind)));
    }
    prefs.SetString("GameLevel", m_content.menuScene);
    if (!handOver.Commit()) {
        // Nothing of it was kept (a full disk): the loading scene would read the level's own
        // name and start the run again. The menu is opened straight away instead; it tells
        // the player that the last change could not be saved.
        Log::Error("GameControll: the run's result could not be saved; going back to the menu without it");
        engine.Scenes().LoadScene(m_content.menuScene);
        return;
    }
    engine.Scenes().LoadScene(m_content.loadingScene);
}

void RunResult::PlayAgain() {
    Engine& engine = m_owner.GetEngine();
    Prefs& prefs = engine.GetPrefs();
    bool handedOver = false;
    {
        // The same choice the menu's start hands over, whole: this level, and the enemy set and
        // difficulty this run was started with (absent keys were read as 0). No result is written.
        Prefs::Transaction choice(prefs);
        prefs.SetInt("EnemyMode", prefs.HasKey("EnemyMode") ? prefs.GetInt("EnemyMode") : 0);
        prefs.SetString("GameLevel", m_owner.GetScene().Name());
        prefs.SetInt("GameDifficulty", prefs.HasKey("GameDifficulty") ? prefs.GetInt("GameDifficulty") : 0);
        handedOver = choice.Commit();
    }
    if (!handedOver) {
        // As the menu's start: without the choice stored the loader could start another level.
        Log::Error("GameControll: the run cannot start again, the choice could not be saved");
        return;
    }
    engine.Scenes().LoadScene(m_content.loadingScene);
}

} // namespace dr
