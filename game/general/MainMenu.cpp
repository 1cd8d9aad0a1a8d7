/*
 * Drives the menu from the preference store: OnCreate books a finished run, loads XP and settings
 * and shows the first selection; the Change, Buy and Start operations then work on three list
 * indices. UpdateLockState turns stored lock values into the two flags that BuyMode and StartGame
 * check, so it has to follow a change of level, enemy set or lock. Changes that belong together go
 * through a Prefs::Transaction, and m_xp follows a purchase only after its Commit succeeds. Store
 * failures become a sentence in m_saveMessage, which OnFrame also reads.
 */
#include "game/general/MainMenu.h"
#include "engine/core/Registry.h"

#include "engine/audio/Audio.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/StoredSetting.h"
#include "game/general/GameSettings.h"
#include "game/general/HandOver.h"

#include <algorithm>
#include <limits>

namespace dr {

void LevelSetup::Fields(RecordFields<LevelSetup>& f) {
    f.Add("name", &LevelSetup::name);
    f.Add("m_sceneName", &LevelSetup::m_sceneName);
    f.Add("m_description", &LevelSetup::m_description);
    f.Add("m_levelShowGameobject", &LevelSetup::m_levelShowGameobject);
    f.Add("m_lockByDefault", &LevelSetup::m_lockByDefault);
    f.Add("m_lockState", &LevelSetup::m_lockState);
    f.Add("m_price", &LevelSetup::m_price);
}

void EnemySetup::Fields(RecordFields<EnemySetup>& f) {
    f.Add("name", &EnemySetup::name);
    f.Add("m_enemyModeId", &EnemySetup::m_enemyModeId);
    f.Add("m_description", &EnemySetup::m_description);
    f.Add("m_enemyShowGameobject", &EnemySetup::m_enemyShowGameobject);
    f.Add("m_lockByDefault", &EnemySetup::m_lockByDefault);
    f.Add("m_lockState", &EnemySetup::m_lockState);
    f.Add("m_price", &EnemySetup::m_price);
}

void DifficultSetup::Fields(RecordFields<DifficultSetup>& f) {
    f.Add("name", &DifficultSetup::name);
    f.Add("m_difficultId", &DifficultSetup::m_difficultId);
    f.Add("m_description", &DifficultSetup::m_description);
}

// The names are plain strings, so the compiler does not tie them to the members: renaming a member
// leaves its string, and whatever looks it up by that string, as they were.
DR_REGISTER(MainMenu, c) {
    c.Field("volumeSlider", &MainMenu::volumeSlider);
    c.Field("sensitivitySlider", &MainMenu::sensitivitySlider);
    c.Field("m_lockImageGameObject", &MainMenu::m_lockImageGameObject);
    c.Field("m_playButton", &MainMenu::m_playButton);
    c.Field("m_startGameWindow", &MainMenu::m_startGameWindow);
    c.Field("m_setupGameWindow", &MainMenu::m_setupGameWindow);
    c.Field("m_returnedFormGameWindow", &MainMenu::m_returnedFormGameWindow);
    c.Field("m_plus_Xp_text", &MainMenu::m_plus_Xp_text);
    c.Field("m_collectedPicturesCountText", &MainMenu::m_collectedPicturesCountText);
    c.Field("resultHeadingText", &MainMenu::resultHeadingText);
    c.Field("m_loadingSceneName", &MainMenu::m_loadingSceneName);
    c.Field("m_levels", &MainMenu::m_levels);
    c.Field("m_enemys", &MainMenu::m_enemys);
    c.Field("m_difficults", &MainMenu::m_difficults);
    c.Field("m_xp_text", &MainMenu::m_xp_text);
    c.Field("m_levelNameText", &MainMenu::m_levelNameText);
    c.Field("m_levelDescriptionText", &MainMenu::m_levelDescriptionText);
    c.Field("m_levelPriceText", &MainMenu::m_levelPriceText);
    c.Field("m_buyLevelIconGO", &MainMenu::m_buyLevelIconGO);
    c.Field("m_level_NotEnoughXP", &MainMenu::m_level_NotEnoughXP);
    c.Field("m_enemyNameText", &MainMenu::m_enemyNameText);
    c.Field("m_enemyDescriptionText", &MainMenu::m_enemyDescriptionText);
    c.Field("m_enemyPriceText", &MainMenu::m_enemyPriceText);
    c.Field("m_buyEnemyIconGO", &MainMenu::m_buyEnemyIconGO);
    c.Field("m_enemy_NotEnoughXP", &MainMenu::m_enemy_NotEnoughXP);
    c.Field("m_difficultNameText", &MainMenu::m_difficultNameText);
    c.Field("m_difficultDescriptionText", &MainMenu::m_difficultDescriptionText);
    c.Field("saveProblemText", &MainMenu::saveProblemText);
    c.Field("m_backdropPictures", &MainMenu::m_backdropPictures);
    c.Field("m_windowsOverBackdrop", &MainMenu::m_windowsOverBackdrop);
    c.Operation("ChangeLevel", &MainMenu::ChangeLevel);
    c.Operation("ChangeEnemy", &MainMenu::ChangeEnemy);
    c.Operation("ChangeDifficulty", &MainMenu::ChangeDifficulty);
    c.Operation("BuyMode", &MainMenu::BuyMode);
    c.Operation("StartGame", &MainMenu::StartGame);
    c.Operation("ApplyConfig", &MainMenu::ApplyConfig);
    c.Operation("ClearAllSaves", &MainMenu::ClearAllSaves);
    c.Operation("QuitGame", &MainMenu::QuitGame);
}

namespace {
void Show(Object* o, bool on) {
    if (o) o->SetActive(on);
}
void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}
// A level's lock is stored under its scene name: "Forest" gives "ForestLockState". After a scene
// is renamed the lock is looked up under a new key, so an earlier purchase no longer counts.
std::string LevelLockKey(const LevelSetup& l) { return l.m_sceneName + "LockState"; }
// Keyed by mode id, not by list position, so reordering the sets keeps purchases: id 2 gives
// "Enemy2LockState".
std::string EnemyLockKey(const EnemySetup& e) { return "Enemy" + std::to_string(e.m_enemyModeId) + "LockState"; }
} // namespace

// Works the state out afresh each frame, so whoever opens or closes a window need not tell the
// menu.
void MainMenu::OnFrame() {
    if (!m_backdropPictures) return;
    bool clear = m_saveMessage.empty();
    // A null entry counts as closed, and so does a window whose parent is hidden, since the
    // hierarchy decides and not the window's own flag.
    for (const Object* w : m_windowsOverBackdrop) clear = clear && !(w && w->ActiveInHierarchy());
    if (m_backdropPictures->ActiveSelf() != clear) m_backdropPictures->SetActive(clear);
}

// The three indices start at 0 and the Change methods keep them within their lists, so indexing
// needs no more than that each list has an entry.
bool MainMenu::HasRecords() const {
    return !m_levels.empty() && !m_enemys.empty() && !m_difficults.empty();
}

void MainMenu::OnCreate() {
    Prefs& prefs = GetEngine().GetPrefs();
    ShowSaveMessage(StandingSaveMessage());
    // kPlusXp is not cleared here; this flag, set back to 0 below, is what keeps the same XP from
    // being added at the next visit.
    if (prefs.HasKey(handover::kReturnFromGame) && prefs.GetInt(handover::kReturnFromGame) == 1) {
        Show(m_returnedFormGameWindow, true);
        Show(m_startGameWindow, false);
        // Booking the result is one change: a kill halfway must neither credit the run twice
        // (XP written, the pending flag not yet cleared) nor lose it.
        Prefs::Transaction booking(prefs);
        if (prefs.HasKey(handover::kPlusXp)) {
            int plus = prefs.GetInt(handover::kPlusXp);
            // Held at the ends of 32 bits instead of wrapping round to the other sign.
            int64_t total = static_cast<int64_t>(prefs.GetInt("XP")) + plus;
            // With 2147483000 stored and 1000 earned, the 64-bit sum 2147484000 is cut to
            // 2147483647.
            total = std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            prefs.SetInt("XP", static_cast<int32_t>(total));
            SetText(m_plus_Xp_text, "+ " + std::to_string(plus));
        } else {
            prefs.SetInt("XP", prefs.GetInt("XP"));
            SetText(m_plus_Xp_text, "+ 0");
        }
        if (prefs.HasKey("CollectedPictures"))
            SetText(m_collectedPicturesCountText,
                    "You Collect " + std::to_string(prefs.GetInt("CollectedPictures")) + " Pictures!");
        // The picture count and the ending are read for the screen before the lines below zero
        // them; a missing ending is passed as 0, which leaves the panel's heading alone.
        ShowRunEnding(prefs.HasKey("RunEnding") ? prefs.GetInt("RunEnding") : 0);
        prefs.SetInt(handover::kReturnFromGame, 0);
        prefs.SetInt("CollectedPictures", 0);
        prefs.SetInt("RunEnding", 0);
        if (!booking.Commit()) {
            // Nothing of it was kept: the store still holds the run as not yet booked, so the
            // next menu with room to save books it. The total below is what is really stored.
            ShowSaveMessage("This run's XP could not be saved (" + prefs.SaveProblem() +
                            "); it is added when there is room again.");
        }
    }
    // Read only after the booking, so m_xp holds the new total when it was committed and the old
    // one when it was not.
    m_xp = prefs.GetInt("XP");
    SetText(m_xp_text, std::to_string(m_xp) + " XP");
    // The volume takes effect even without a slider; with no value from the store it is set to 1.
    if (auto v = StoredSliderValue(prefs, "Volume", volumeSlider, "MainMenu")) {
        Audio::SetMasterVolume(*v);
        if (volumeSlider) volumeSlider->value = *v;
    } else {
        Audio::SetMasterVolume(1.f);
        if (volumeSlider) volumeSlider->value = 1.f;
    }
    if (sensitivitySlider) {
        auto s = StoredSliderValue(prefs, "Sensitivity", sensitivitySlider, "MainMenu");
        // Without a stored sensitivity the slider starts at half its maximum: a maximum of 10
        // gives 5.
        sensitivitySlider->value = s ? *s : 0.5f * sensitivitySlider->maxValue;
    }
    // The picture's brightness and the frame cap hold in the menu too.
    GameSettings::Load(prefs, "MainMenu").ApplyToEngine(GetEngine());
    // Checked this late so that the run's result, the XP and the settings work even with an empty
    // list; only the selection is left out.
    if (!HasRecords()) {
        Log::Error("MainMenu: the menu needs at least one level, one enemy set and one difficulty");
        return;
    }
    ShowSelection();
}

void MainMenu::ShowRunEnding(int ending) {
    if (!resultHeadingText) return;
    // The panel's own wording stays for a result of an older version (no ending stored).
    if (ending == 2) {
        resultHeadingText->text = "You escaped!";
        resultHeadingText->color = Color{0.55f, 0.95f, 0.6f, 1.f};
    } else if (ending == 1) {
        resultHeadingText->text = "You did not make it out";
        resultHeadingText->color = Color{0.95f, 0.35f, 0.3f, 1.f};
    }
}

// Turns on the objects of the selected records without turning off any others, so those of
// unselected records have to start hidden in the scene. It indexes all three lists, so HasRecords
// must hold.
void MainMenu::ShowSelection() {
    const LevelSetup& level = m_levels[static_cast<size_t>(m_levelIndex)];
    const EnemySetup& set = m_enemys[static_cast<size_t>(m_enemyIndex)];
    const DifficultSetup& diff = m_difficults[static_cast<size_t>(m_difficultIndex)];
    SetText(m_levelNameText, level.name);
    SetText(m_levelDescriptionText, level.m_description);
    SetText(m_enemyNameText, set.name);
    SetText(m_enemyDescriptionText, set.m_description);
    SetText(m_difficultNameText, diff.name);
    SetText(m_difficultDescriptionText, diff.m_description);
    Show(level.m_levelShowGameobject, true);
    for (Object* o : set.m_enemyShowGameobject) Show(o, true);
    UpdateLockState();
}

// Brings the XP text, lock flags, icons, prices and play button in line with the store and the
// current indices. Needs filled lists, which the callers check first.
void MainMenu::UpdateLockState() {
    Prefs& prefs = GetEngine().GetPrefs();
    SetText(m_xp_text, std::to_string(m_xp) + " XP");
    LevelSetup& level = m_levels[static_cast<size_t>(m_levelIndex)];
    EnemySetup& set = m_enemys[static_cast<size_t>(m_enemyIndex)];
    // A stored lock value other than 0 or 1 changes nothing: the flag keeps what it had.
    auto apply = [&](const std::string& key, bool lockByDefault, int& lockState, Object* buyIcon, bool& locked) {
        // A stored value overrides the record's default: 1 means bought, 0 locked.
        if (prefs.HasKey(key)) {
            int v = prefs.GetInt(key);
            lockState = v;
            if (v == 1) {
                Show(buyIcon, false);
                locked = false;
            } else if (v == 0) {
                Show(buyIcon, true);
                locked = true;
            }
        } else {
            // Nothing is stored, as before a first purchase or after ClearAllSaves: the record's
            // own default decides, and its m_lockState stays untouched.
            locked = lockByDefault;
            Show(buyIcon, lockByDefault);
        }
    };
    apply(LevelLockKey(level), level.m_lockByDefault, level.m_lockState, m_buyLevelIconGO, m_levelLocked);
    apply(EnemyLockKey(set), set.m_lockByDefault, set.m_lockState, m_buyEnemyIconGO, m_enemyLocked);
    // One lock is enough to block the run: a free level with a locked enemy set still shows the
    // lock image and disables the play button.
    bool locked = m_levelLocked || m_enemyLocked;
    Show(m_lockImageGameObject, locked);
    if (m_playButton) m_playButton->interactable = !locked;
    SetText(m_levelPriceText, std::to_string(level.m_price));
    SetText(m_enemyPriceText, std::to_string(set.m_price));
}

// Only the sign of direction counts, so 5 moves one step like 1, and 0 moves none. The ends do not
// wrap: with three levels, +1 at index 2 stays there and shows the same level again.
void MainMenu::ChangeLevel(int direction) {
    if (!HasRecords()) return;
    if (direction >= 1 && m_levelIndex < static_cast<int>(m_levels.size()) - 1) {
        // The old level's object is hidden before the index moves; afterwards the index would name
        // the new one.
        Show(m_levels[static_cast<size_t>(m_levelIndex)].m_levelShowGameobject, false);
        ++m_levelIndex;
    } else if (direction <= -1 && m_levelIndex >= 1) {
        Show(m_levels[static_cast<size_t>(m_levelIndex)].m_levelShowGameobject, false);
        --m_levelIndex;
    }
    const LevelSetup& level = m_levels[static_cast<size_t>(m_levelIndex)];
    SetText(m_levelNameText, level.name);
    SetText(m_levelDescriptionText, level.m_description);
    Show(level.m_levelShowGameobject, true);
    UpdateLockState();
}

void MainMenu::ChangeEnemy(int direction) {
    if (!HasRecords()) return;
    // Reads m_enemyIndex when called, not when defined, so it has to run before the index changes.
    auto hideCurrent = [&] {
        for (Object* o : m_enemys[static_cast<size_t>(m_enemyIndex)].m_enemyShowGameobject) Show(o, false);
    };
    if (direction >= 1 && m_enemyIndex < static_cast<int>(m_enemys.size()) - 1) {
        hideCurrent();
        ++m_enemyIndex;
    } else if (direction <= -1 && m_enemyIndex >= 1) {
        hideCurrent();
        --m_enemyIndex;
    }
    const EnemySetup& set = m_enemys[static_cast<size_t>(m_enemyIndex)];
    for (Object* o : set.m_enemyShowGameobject) Show(o, true);
    SetText(m_enemyNameText, set.name);
    SetText(m_enemyDescriptionText, set.m_description);
    UpdateLockState();
}

void MainMenu::ChangeDifficulty(int direction) {
    if (!HasRecords()) return;
    if (direction >= 1 && m_difficultIndex < static_cast<int>(m_difficults.size()) - 1) ++m_difficultIndex;
    else if (direction <= -1 && m_difficultIndex >= 1) --m_difficultIndex;
    const DifficultSetup& diff = m_difficults[static_cast<size_t>(m_difficultIndex)];
    SetText(m_difficultNameText, diff.name);
    SetText(m_difficultDescriptionText, diff.m_description);
}

// Buys the selected level (kind 1) or enemy set (kind 2). The first part only gathers which
// record, price, key and label are meant; a record that is not locked ends in the plain return, so
// it is not paid for twice.
void MainMenu::BuyMode(int kind) {
    if (!HasRecords()) return;
    int* lockState = nullptr;
    int price = 0;
    std::string key;
    Object* notEnough = nullptr;
    if (kind == 2 && m_enemyLocked) {
        EnemySetup& set = m_enemys[static_cast<size_t>(m_enemyIndex)];
        lockState = &set.m_lockState;
        price = set.m_price;
        key = EnemyLockKey(set);
        notEnough = m_enemy_NotEnoughXP;
    } else if (kind == 1 && m_levelLocked) {
        LevelSetup& level = m_levels[static_cast<size_t>(m_levelIndex)];
        lockState = &level.m_lockState;
        price = level.m_price;
        key = LevelLockKey(level);
        notEnough = m_level_NotEnoughXP;
    } else {
        return;
    }
    // XP equal to the price is enough: 100 XP buys a record for 100 and leaves 0.
    if (m_xp < price) {
        Show(notEnough, true);
        return;
    }
    Prefs& prefs = GetEngine().GetPrefs();
    // A purchase that would not outlast the run is no purchase: the XP would come back and
    // the record lock again at the next start.
    if (!prefs.IsPersistent() && !prefs.SaveProblem().empty()) {
        ShowSaveMessage("Nothing was bought: progress is not being saved (" + prefs.SaveProblem() + ").");
        return;
    }
    // Declared outside the block so that the transaction has ended before the outcome is acted on
    // and UpdateLockState reads the store.
    bool bought = false;
    {
        // Unlocking and paying land together or not at all.
        Prefs::Transaction purchase(prefs);
        prefs.SetInt(key, 1);
        prefs.SetInt("XP", m_xp - price);
        bought = purchase.Commit();
    }
    if (!bought) {
        // The menu shows what is stored: still locked, nothing spent.
        ShowSaveMessage("Nothing was bought: it could not be saved (" + prefs.SaveProblem() + ").");
        UpdateLockState();
        return;
    }
    // Memory follows only after the commit, so a failed purchase leaves m_xp and the record's
    // state as they were.
    m_xp -= price;
    *lockState = 1;
    ShowSaveMessage(StandingSaveMessage());
    Show(m_setupGameWindow, true);
    UpdateLockState();
}

void MainMenu::StartGame() {
    if (!HasRecords() || m_enemyLocked || m_levelLocked) return;
    Prefs& prefs = GetEngine().GetPrefs();
    bool handedOver = false;
    {
        // The choice is handed over whole: never a new level with the previous run's enemies.
        Prefs::Transaction choice(prefs);
        prefs.SetInt("EnemyMode", m_enemys[static_cast<size_t>(m_enemyIndex)].m_enemyModeId);
        prefs.SetString("GameLevel", m_levels[static_cast<size_t>(m_levelIndex)].m_sceneName);
        prefs.SetInt("GameDifficulty", m_difficults[static_cast<size_t>(m_difficultIndex)].m_difficultId);
        handedOver = choice.Commit();
    }
    if (!handedOver) {
        // The store is the only way to the level: without the choice the loader would start
        // whatever level was chosen before.
        ShowSaveMessage("The run cannot start: the choice could not be saved (" + prefs.SaveProblem() + ").");
        return;
    }
    // Loads the loading scene, not the level itself; the level's name travels in "GameLevel", so
    // the commit has to come first.
    GetEngine().Scenes().LoadScene(m_loadingSceneName);
}

void MainMenu::ApplyConfig() {
    Prefs& prefs = GetEngine().GetPrefs();
    bool saved = false;
    {
        Prefs::Transaction settings(prefs);
        if (volumeSlider) prefs.SetFloat("Volume", volumeSlider->value);
        if (sensitivitySlider) prefs.SetFloat("Sensitivity", sensitivitySlider->value);
        saved = settings.Commit();
    }
    ShowSaveMessage(saved ? StandingSaveMessage()
                          : "The settings could not be saved (" + prefs.SaveProblem() + ").");
    // The volume is read back from the store and not from the slider, so after a failed save the
    // sound goes by what is stored.
    auto v = StoredSliderValue(prefs, "Volume", volumeSlider, "MainMenu");
    Audio::SetMasterVolume(v ? *v : 1.f);
}

void MainMenu::ClearAllSaves() {
    Prefs& prefs = GetEngine().GetPrefs();
    if (prefs.DeleteAll()) {
        // With the lock keys gone, UpdateLockState below falls back to the records' defaults.
        m_xp = 0;
        ShowSaveMessage(StandingSaveMessage());
    } else {
        m_xp = prefs.GetInt("XP");
        ShowSaveMessage("Nothing was reset: it could not be saved (" + prefs.SaveProblem() + ").");
    }
    if (HasRecords()) UpdateLockState();
}

std::string MainMenu::StandingSaveMessage() {
    Prefs& prefs = GetEngine().GetPrefs();
    const std::string problem = prefs.SaveProblem();
    if (problem.empty()) return {};
    if (!prefs.IsPersistent()) return "Progress is not being saved: " + problem + ".";
    return "The last change could not be saved: " + problem + ".";
}

void MainMenu::ShowSaveMessage(const std::string& sentence) {
    // Kept even without a widget, because OnFrame hides the backdrop while the sentence is not
    // empty.
    m_saveMessage = sentence;
    if (!saveProblemText) return;
    saveProblemText->text = sentence;
    saveProblemText->GetObject().SetActive(!sentence.empty());
}

void MainMenu::QuitGame() { GetEngine().RequestQuit(); }

} // namespace dr
