#include "game/general/GameControll.h"
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/audio/AudioClipField.h"
#include "engine/prefs/Prefs.h"
#include "game/general/StoredSetting.h"
#include "game/general/Captions.h"
#include "game/general/GameSettings.h"
#include "game/general/HandOver.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "engine/core/Utf16.h"
#include "game/interact/videcam/Videcam.h"
#include "game/items/Inventory.h"
#include "game/items/ItemsDatabase.h"
#include "game/items/ItemsSpawner.h"
#include "game/player/PlayerController.h"

namespace dr {

void DifficultyModes::Fields(RecordFields<DifficultyModes>& f) {
    f.Add("name", &DifficultyModes::name);
    f.Add("m_DifficultyModeId", &DifficultyModes::m_DifficultyModeId);
    f.Add("m_XP_Multiplayer", &DifficultyModes::m_XP_Multiplayer);
    f.Add("m_enemySeeDistance", &DifficultyModes::m_enemySeeDistance);
    f.Add("m_enemyMoveSpeed", &DifficultyModes::m_enemyMoveSpeed);
    f.Add("m_enemyChaseSpeed", &DifficultyModes::m_enemyChaseSpeed);
    f.Add("m_enemyLostTime", &DifficultyModes::m_enemyLostTime);
    f.Add("m_enemyFOV", &DifficultyModes::m_enemyFOV);
}

void EnemyModes::Fields(RecordFields<EnemyModes>& f) {
    f.Add("name", &EnemyModes::name);
    f.Add("m_enemyModeId", &EnemyModes::m_enemyModeId);
    f.Add("m_enemys", &EnemyModes::m_enemys);
}

DR_REGISTER(GameControll, c) {
    c.Field("m_mobileTouchInput", &GameControll::m_mobileTouchInput);
    c.Field("player", &GameControll::player);
    c.Field("m_loadingSceneName", &GameControll::m_loadingSceneName);
    c.Field("m_mainMenuSceneName", &GameControll::m_mainMenuSceneName);
    c.Field("m_difficultyModes", &GameControll::m_difficultyModes);
    c.Field("m_eyesPillsCountText", &GameControll::m_eyesPillsCountText);
    c.Field("enemy", &GameControll::enemy);
    c.Field("m_eyesPillsAnimationUI", &GameControll::m_eyesPillsAnimationUI);
    c.Field("m_addEyesPillsAnimation", &GameControll::m_addEyesPillsAnimation);
    c.Field("m_eyesCount", &GameControll::m_eyesCount);
    c.Field("m_maxWatchTime", &GameControll::m_maxWatchTime);
    c.Field("m_enemyModes", &GameControll::m_enemyModes);
    c.Field("m_videcamChangeSound", &GameControll::m_videcamChangeSound);
    c.Field("m_videcamOnSound", &GameControll::m_videcamOnSound);
    c.Field("m_videcamOffSound", &GameControll::m_videcamOffSound);
    c.Field("m_videcams", &GameControll::m_videcams);
    c.Field("videcamControllPanel", &GameControll::videcamControllPanel);
    c.Field("m_videcamRoomNameText", &GameControll::m_videcamRoomNameText);
    c.Field("fadeScreen", &GameControll::fadeScreen);
    c.Field("fadeOutAnimName", &GameControll::fadeOutAnimName);
    c.Field("fadeInAnimName", &GameControll::fadeInAnimName);
    c.Field("enemyEyesControllPanel", &GameControll::enemyEyesControllPanel);
    c.Field("gameControllPanel", &GameControll::gameControllPanel);
    c.Field("pausePanel", &GameControll::pausePanel);
    c.Field("gameOverPanel", &GameControll::gameOverPanel);
    c.Field("gameWinPanel", &GameControll::gameWinPanel);
    c.Field("volumeSlider", &GameControll::volumeSlider);
    c.Field("sensitivitySlider", &GameControll::sensitivitySlider);
    c.Field("m_TipText", &GameControll::m_TipText);
    c.Field("m_TipShowTime", &GameControll::m_TipShowTime);
    c.Field("m_currentPicture", &GameControll::m_currentPicture);
    c.Field("m_nextPicture", &GameControll::m_nextPicture);
    c.Field("m_currentPapersCountText", &GameControll::m_currentPapersCountText);
    c.Field("m_needPicturesCount", &GameControll::m_needPicturesCount);
    c.Field("m_currenPicturestCount", &GameControll::m_currenPicturestCount);
    c.Field("m_paperPicturesAnimationUI", &GameControll::m_paperPicturesAnimationUI);
    c.Field("m_addPaperPictureAnimation", &GameControll::m_addPaperPictureAnimation);
    c.Field("m_cutsceneText", &GameControll::m_cutsceneText);
    c.Field("m_cutscenePanel", &GameControll::m_cutscenePanel);
    c.Field("m_printSpeed", &GameControll::m_printSpeed);
    c.Field("m_cutsceneTextArea", &GameControll::m_cutsceneTextArea);
    c.Field("m_printSound", &GameControll::m_printSound);
    c.Field("m_printSpaceSound", &GameControll::m_printSpaceSound);
    c.Field("m_gameOverFiguresText", &GameControll::m_gameOverFiguresText);
    c.Field("m_gameOverFigures", &GameControll::m_gameOverFigures);
    c.Field("m_gameOverXpKind", &GameControll::m_gameOverXpKind);
    c.Field("m_gameWinFiguresText", &GameControll::m_gameWinFiguresText);
    c.Field("m_gameWinFigures", &GameControll::m_gameWinFigures);
    c.Field("m_gameWinXpKind", &GameControll::m_gameWinXpKind);
    c.Field("m_deathFadeAnimName", &GameControll::m_deathFadeAnimName);
    c.Field("m_killHoldTime", &GameControll::m_killHoldTime);
    c.Field("m_hideHudAtCatch", &GameControll::m_hideHudAtCatch);
    c.ContentCheck(&GameControll::CheckContent);
    c.Operation("ScreenFade", static_cast<void (GameControll::*)(int)>(&GameControll::ScreenFade));
    c.Operation("SkipCutscene", &GameControll::SkipCutscene);
    c.Operation("PauseGame", &GameControll::PauseGame);
    c.Operation("ConfigureApply", &GameControll::ConfigureApply);
    c.Operation("GameOver", &GameControll::GameOver);
    c.Operation("GameWin", &GameControll::GameWin);
    c.Operation("ResetPlayerStates", &GameControll::ResetPlayerStates);
    c.Operation("MainMenuExit", static_cast<void (GameControll::*)(int)>(&GameControll::MainMenuExit));
    c.Operation("TryAgain", &GameControll::TryAgain);
    c.Operation("SetEnemyEyes", &GameControll::SetEnemyEyes);
    c.Operation("SetSecurityCameras", &GameControll::SetSecurityCameras);
    c.Operation("SetSecurityCamerasChange", &GameControll::SetSecurityCamerasChange);
    c.Operation("AddPaperPicture", &GameControll::AddPaperPicture);
    c.Operation("ChangePaperPictureIcon", &GameControll::ChangePaperPictureIcon);
}

namespace {
void Show(Object* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void GameControll::OnCreate() {
    Scene& scene = GetScene();
    // 1-2: the scene's enemies, player and cameras.
    enemy = RefsTo(scene.FindAll<Enemy>());
    player = scene.FindFirst<PlayerController>();
    m_videcams = RefsTo(scene.FindAll<Videcam>());
    // 3
    m_spawner = GetComponent<ItemsSpawner>();
    inventory = GetComponent<Inventory>();
    // 4
    m_cutsceneUnits = Utf8ToUtf16(m_cutsceneText);
    m_cutsceneLength = static_cast<int>(m_cutsceneUnits.size());
    // 5
    Show(m_cutscenePanel, true);
    if (player) player->locked = true;
    // 6
    m_tips.Load();
    m_tips.Clear();
    // 7: the enemies come alive at the end of the intro, after the difficulty is in place.
    for (Enemy* e : Alive(enemy)) e->GetObject().SetActive(false);
    enemy.clear();
    // 8
    LoadGameSettings();
}

void GameControll::LoadGameSettings() {
    Prefs& prefs = GetEngine().GetPrefs();
    if (auto v = StoredSliderValue(prefs, "Volume", volumeSlider, "GameControll")) {
        Audio::SetMasterVolume(*v);
        if (volumeSlider) volumeSlider->value = *v;
    } else {
        Audio::SetMasterVolume(1.f);
        if (volumeSlider) volumeSlider->value = 1.f;
    }
    if (auto s = StoredSliderValue(prefs, "Sensitivity", sensitivitySlider, "GameControll")) {
        if (player) player->mouseSensetivity = *s;
        if (sensitivitySlider) sensitivitySlider->value = *s;
    } else if (sensitivitySlider) {
        sensitivitySlider->value = 0.5f * sensitivitySlider->maxValue;
        if (player) player->mouseSensetivity = sensitivitySlider->value;
    }
    ApplySettings(GameSettings::Load(prefs, "GameControll"));

    int modeId = prefs.HasKey("EnemyMode") ? prefs.GetInt("EnemyMode") : 0;
    int mode = FindEnemyModeIndex(modeId);
    if (mode == -1) {
        Log::Info("Wrond enemy mode id, cant find mode in Enemy Modes list");
    } else {
        for (const Ref<Enemy>& e : m_enemyModes[mode].m_enemys) enemy.push_back(e);
    }

    int difficulty;
    if (prefs.HasKey("GameDifficulty")) {
        difficulty = FindDifficultyModeIndex(prefs.GetInt("GameDifficulty"));
        if (difficulty == -1) {
            Log::Info("Wrond difficulty mode id, cant find mode in difficulty Modes list");
            return;
        }
    } else {
        difficulty = FindDifficultyModeIndex(0);
        if (difficulty == -1) return;
    }
    const DifficultyModes& r = m_difficultyModes[difficulty];
    for (Enemy* e : Alive(enemy)) {
        if (!e) continue;
        e->seeDistance = r.m_enemySeeDistance;
        e->enemyFOV = r.m_enemyFOV;
        e->lostTime = r.m_enemyLostTime;
        e->walkSpeed = r.m_enemyMoveSpeed;
        if (r.m_enemyChaseSpeed > 0.f) e->chaseSpeed = r.m_enemyChaseSpeed;
    }
    // The multiplier belongs to the difficulty, not to an enemy: a mode whose enemy list is empty
    // (or whose enemies are all gone) still earns the chosen difficulty's XP. An enemy mode id
    // with no record is a broken set-up, and such a run keeps earning nothing.
    if (mode != -1) m_xpMultiplier = r.m_XP_Multiplayer;
}

int GameControll::FindEnemyModeIndex(int id) const {
    for (size_t i = 0; i < m_enemyModes.size(); ++i)
        if (m_enemyModes[i].m_enemyModeId == id) return static_cast<int>(i);
    return -1;
}

int GameControll::FindDifficultyModeIndex(int id) const {
    for (size_t i = 0; i < m_difficultyModes.size(); ++i)
        if (m_difficultyModes[i].m_DifficultyModeId == id) return static_cast<int>(i);
    return -1;
}

void GameControll::OnStart() {
    // 1
    if (m_spawner) {
        m_spawner->SpawnPictures(m_needPicturesCount);
        m_spawner->SpawnPills();
    }
    GetEngine().GetTime().timeScale = 1.f;
    Show(pausePanel, false);
    Show(enemyEyesControllPanel, false);
    if (m_currentPapersCountText)
        m_currentPapersCountText->text =
            std::to_string(m_currenPicturestCount) + "/" + std::to_string(m_needPicturesCount);
}

void GameControll::OnFrame() {
    if (!m_won && !m_dying) m_runTime += GetTime().deltaTime;
    UpdateInput();
    UpdateHud();
    PrintCutscene();
}

void GameControll::UpdateInput() {
    if (GetEngine().Input().WasButtonPressed("Pause")) PauseGame();
    if (m_watchingEnemyEyes) {
        // The check comes before the growth: the view closes in the first frame after its
        // budget is reached, and a paused game (no elapsed time) does not spend it.
        if (m_watchTime >= m_maxWatchTime)
            SetEnemyEyes();
        else
            m_watchTime += GetTime().deltaTime;
    }
}

void GameControll::UpdateHud() {
    if (m_eyesPillsCountText) m_eyesPillsCountText->text = std::to_string(m_eyesCount);
    if (player) player->m_enemySeePlayer = AnyEnemySeesPlayer();
}

bool GameControll::AnyEnemySeesPlayer() const {
    for (Enemy* e : Alive(enemy))
        if (e && e->seePlayer) return true;
    return false;
}

void GameControll::PlayOnPlayer(const AudioClipPtr& clip) {
    if (player && player->AS && clip) player->AS->PlayOneShot(clip);
}

void GameControll::PrintCutscene() {
    if (m_cutsceneDone || m_printWaiting) return;
    if (m_printIndex >= m_cutsceneLength) {
        // An empty intro has nothing to type.
        m_cutsceneDone = true;
        return;
    }
    char16_t unit = m_cutsceneUnits[static_cast<size_t>(m_printIndex)];
    m_printedUnits.push_back(unit);
    if (m_cutsceneTextArea) m_cutsceneTextArea->text = Utf16ToUtf8(m_printedUnits);
    if (IsWhiteSpace(unit)) {
        PlayOnPlayer(m_printSpaceSound);
    } else if (!m_printSound.empty()) {
        int r = GetRandom().Range(0, static_cast<int>(m_printSound.size()));
        PlayOnPlayer(m_printSound[static_cast<size_t>(r)]);
    }
    m_printWaiting = true;
    m_printIndex += 1;
    if (m_printIndex >= m_cutsceneLength) {
        m_cutsceneDone = true;
        return;
    }
    if (m_mobileTouchInput) {
        for (const PointerAction& a : GetEngine().Router().PointerActions())
            if (a.phase == PointerPhase::Down && a.pointerId != -1) StartSequence(PrintDelaySequence(0.f));
        StartSequence(PrintDelaySequence(m_printSpeed));
    } else if (GetEngine().Input().IsButtonHeld("Interact")) {
        StartSequence(PrintDelaySequence(0.f));
    } else {
        StartSequence(PrintDelaySequence(m_printSpeed));
    }
}

Sequence GameControll::PrintDelaySequence(float speed) {
    co_await WaitSeconds(speed);
    m_printWaiting = false;
}

void GameControll::SkipCutscene() {
    StopAllSequences();
    m_cutsceneDone = true;
    if (m_cutsceneTextArea) m_cutsceneTextArea->text = m_cutsceneText;
    StartSequence(CutsceneEndSequence());
}

Sequence GameControll::CutsceneEndSequence() {
    co_await WaitSeconds(1.0);
    if (fadeScreen) fadeScreen->Play(fadeOutAnimName);
    Show(m_cutscenePanel, false);
    if (player) player->locked = false;
    for (Enemy* e : Alive(enemy)) // a copy: activation callbacks may change the list
        if (e) e->GetObject().SetActive(true);
}

void GameControll::PauseGame() {
    Time& time = GetEngine().GetTime();
    if (m_paused) {
        m_paused = false;
        Show(pausePanel, false);
        time.timeScale = 1.f;
        if (player) player->locked = false;
    } else if (player && player->lockedByDying) {
        // The run is over (caught or won): no pause.
    } else {
        m_paused = true;
        Show(pausePanel, true);
        time.timeScale = 0.f;
        if (player) player->locked = true;
    }
}

void GameControll::ConfigureApply() {
    Prefs& prefs = GetEngine().GetPrefs();
    {
        Prefs::Transaction settings(prefs);
        if (volumeSlider) prefs.SetFloat("Volume", volumeSlider->value);
        if (sensitivitySlider) prefs.SetFloat("Sensitivity", sensitivitySlider->value);
    }
    auto v = StoredSliderValue(prefs, "Volume", volumeSlider, "GameControll");
    Audio::SetMasterVolume(v ? *v : 1.f);
    if (auto s = StoredSliderValue(prefs, "Sensitivity", sensitivitySlider, "GameControll"); s && player)
        player->mouseSensetivity = *s;
}

void GameControll::ApplySettings(const GameSettings& settings) {
    settings.ApplyToEngine(GetEngine());
    if (player) {
        player->headBob = settings.headBob;
        player->invertY = settings.invertY;
        if (Camera* camera = player->cameraTransform ? player->cameraTransform->GetComponent<Camera>() : nullptr) {
            if (m_sceneFieldOfView < 0.f) m_sceneFieldOfView = camera->fieldOfView;
            camera->fieldOfView = settings.fieldOfView.value_or(m_sceneFieldOfView);
        }
    }
    Scene& scene = GetScene();
    for (Captions* c : scene.FindAll<Captions>()) c->SetOn(settings.captions);
    for (TouchControlsVisibility* t : scene.FindAll<TouchControlsVisibility>()) t->m_showAlways = settings.touchControlsAlways;
}

void GameControll::ScreenFade(int mode) {
    if (auto m = FadeModeFrom(mode)) ScreenFade(*m);
}

void GameControll::ScreenFade(FadeMode mode) {
    switch (mode) {
    case FadeMode::Out:
        if (fadeScreen) fadeScreen->Play(fadeOutAnimName);
        break;
    case FadeMode::In:
        if (fadeScreen) fadeScreen->Play(fadeInAnimName);
        break;
    case FadeMode::Death:
        m_dying = true;
        StartSequence(DeathFadeSequence(m_killHoldTime));
        break;
    }
}

Sequence GameControll::DeathFadeSequence(float killTime) {
    co_await WaitSeconds(killTime);
    const std::string& clip = m_deathFadeAnimName.empty() ? fadeInAnimName : m_deathFadeAnimName;
    if (fadeScreen) fadeScreen->Play(clip);
    StartSequence(GameOverSequence(clip));
}

Sequence GameControll::GameOverSequence(std::string name) {
    co_await WaitSeconds(fadeScreen ? fadeScreen->Length(name) : 0.f);
    GameOver();
}

void GameControll::GameOver() {
    if (m_gameOverFiguresText) m_gameOverFiguresText->text = EndFigures(m_gameOverFigures, m_gameOverXpKind);
    Show(gameOverPanel, true);
}

void GameControll::GameWin() {
    m_won = true;
    Show(gameControllPanel, false);
    if (m_gameWinFiguresText) m_gameWinFiguresText->text = EndFigures(m_gameWinFigures, m_gameWinXpKind);
    Show(gameWinPanel, true);
    if (player) {
        player->locked = true;
        player->lockedByDying = true;
    }
    for (Enemy* e : Alive(enemy)) // a copy: activation callbacks may change the list
        if (e) e->GetObject().SetActive(false);
}

void GameControll::ResetPlayerStates() {
    // Caught while looking through another camera: back to the player's own eyes first, so the
    // kill is seen from there. Each branch is the closing half of its view's toggle.
    if (m_watchingEnemyEyes) SetEnemyEyes();
    if (m_watchingVidecams) SetSecurityCameras();
    if (m_hideHudAtCatch) Show(gameControllPanel, false);
}

void GameControll::MainMenuExit(int kind) {
    if (auto k = ExitKindFrom(kind)) MainMenuExit(*k);
}

void GameControll::MainMenuExit(ExitKind kind) {
    Prefs& prefs = GetEngine().GetPrefs();
    // The result and the way back are one change: killed halfway, the menu must not credit an
    // earlier run's gain under a fresh "ReturnFromGame".
    Prefs::Transaction handOver(prefs);
    if (kind != ExitKind::Menu) {
        prefs.SetInt(handover::kReturnFromGame, 1);
        prefs.SetInt("CollectedPictures", m_currenPicturestCount);
        // Our own key beside the booked result, so the menu can tell an escape from a death.
        prefs.SetInt("RunEnding", int(kind));
        prefs.SetInt(handover::kPlusXp, EarnedXp(int(kind)));
    }
    prefs.SetString("GameLevel", m_mainMenuSceneName);
    if (!handOver.Commit()) {
        // Nothing of it was kept (a full disk): the loading scene would read the level's own
        // name and start the run again. The menu is opened straight away instead; it tells
        // the player that the last change could not be saved.
        Log::Error("GameControll: the run's result could not be saved; going back to the menu without it");
        GetEngine().Scenes().LoadScene(m_mainMenuSceneName);
        return;
    }
    GetEngine().Scenes().LoadScene(m_loadingSceneName);
}

int GameControll::EarnedXp(int kind) const {
    if (kind != 1 && kind != 2) return 0;
    // A 32-bit product, as float, times the multiplier in float; halves go to the even side.
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(m_currenPicturestCount) *
                                           static_cast<uint32_t>(kind == 1 ? 100 : 250));
    float value = std::nearbyint(m_xpMultiplier * static_cast<float>(product));
    // Beyond what the key's 32 bits hold (a designer's absurd multiplier), keep the nearest end.
    if (!(value >= -2147483648.f)) value = -2147483648.f;
    if (value >= 2147483648.f) value = 2147483520.f;
    return static_cast<int32_t>(value);
}

void GameControll::TryAgain() {
    Prefs& prefs = GetEngine().GetPrefs();
    bool handedOver = false;
    {
        // The same choice the menu's start hands over, whole: this level, and the enemy set and
        // difficulty this run was started with (absent keys were read as 0). No result is written.
        Prefs::Transaction choice(prefs);
        prefs.SetInt("EnemyMode", prefs.HasKey("EnemyMode") ? prefs.GetInt("EnemyMode") : 0);
        prefs.SetString("GameLevel", GetScene().Name());
        prefs.SetInt("GameDifficulty", prefs.HasKey("GameDifficulty") ? prefs.GetInt("GameDifficulty") : 0);
        handedOver = choice.Commit();
    }
    if (!handedOver) {
        // As the menu's start: without the choice stored the loader could start another level.
        Log::Error("GameControll: the run cannot start again, the choice could not be saved");
        return;
    }
    GetEngine().Scenes().LoadScene(m_loadingSceneName);
}

std::string GameControll::EndFigures(const std::string& format, int xpKind) const {
    const int seconds = static_cast<int>(std::floor(std::max(m_runTime, 0.f)));
    char time[32];
    std::snprintf(time, sizeof time, "%d:%02d", seconds / 60, seconds % 60);
    const std::pair<const char*, std::string> fields[] = {
        {"{found}", std::to_string(m_currenPicturestCount)},
        {"{needed}", std::to_string(m_needPicturesCount)},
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

std::string GameControll::CheckContent(const GameControll& c) {
    if (c.m_gameOverXpKind != 1 && c.m_gameOverXpKind != 2) return "m_gameOverXpKind is not 1 or 2";
    if (c.m_gameWinXpKind != 1 && c.m_gameWinXpKind != 2) return "m_gameWinXpKind is not 1 or 2";
    if (!(c.m_killHoldTime >= 0.f)) return "m_killHoldTime is below 0";
    TipTexts tips;
    if (std::string error; !TipTexts::Load(tips, error)) return "its tip sentences: " + error;
    return {};
}

} // namespace dr

namespace dr {

namespace {
// The name of the catalogue record at position `itemId`; empty when there is none, so a tip for
// an unknown item still reads as a sentence fragment rather than failing.
std::string ItemName(const Inventory* inventory, int itemId) {
    if (!inventory || !inventory->m_itemsDatabase || itemId < 0) return {};
    const auto& items = inventory->m_itemsDatabase->Items;
    if (static_cast<size_t>(itemId) >= items.size()) return {};
    return items[static_cast<size_t>(itemId)].name;
}
} // namespace

void GameControll::ShowTip(int itemId, int kind) {
    if (auto k = TipKindFrom(kind)) ShowTip(itemId, *k);
}

void GameControll::ShowTip(int itemId, TipKind kind) { m_tips.Show(kind, ItemName(inventory, itemId)); }

void GameControll::AddEyePills(int count) {
    m_eyesCount += count;
    if (m_eyesPillsAnimationUI) m_eyesPillsAnimationUI->Play(m_addEyesPillsAnimation);
}

} // namespace dr

namespace dr {

int GameControll::GetNearestEnemyIndex() const {
    float bestDistance = 90000.f;
    int best = 0;
    if (!player) return best;
    const Vec3 from = player->GetObject().Position();
    for (size_t i = 0; i < enemy.size(); ++i) {
        const Enemy* e = enemy[i].Get();
        if (!e) continue; // a destroyed enemy cannot be watched
        float d = glm::length(e->GetObject().Position() - from);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void GameControll::SetEnemyEyes() {
    Object* playerCamera = player ? player->cameraTransform : nullptr;
    if (m_watchingEnemyEyes || (player && player->locked)) {
        Show(gameControllPanel, true);
        Show(enemyEyesControllPanel, false);
        m_watchTime = 0.f;
        m_watchingEnemyEyes = false;
        if (player) player->locked = false;
        Show(playerCamera, true);
        for (Enemy* e : Alive(enemy)) Show(e->m_enemyHeadCamera, false);
        return;
    }
    if (m_eyesCount < 1) return;
    // A run without a live enemy to look through (a mode that names none, or every enemy of it
    // destroyed) keeps the pill: opening would show no picture at all.
    const int nearest = GetNearestEnemyIndex();
    Enemy* watched = static_cast<size_t>(nearest) < enemy.size() ? enemy[static_cast<size_t>(nearest)].Get() : nullptr;
    if (!watched || !watched->m_enemyHeadCamera) {
        Log::Info("GameControll: no enemy to look through, the eye pill is kept");
        return;
    }
    m_eyesCount -= 1;
    Show(gameControllPanel, false);
    Show(enemyEyesControllPanel, true);
    m_watchTime = 0.f;
    m_watchingEnemyEyes = true;
    if (player) player->locked = true;
    Show(playerCamera, false);
    Show(watched->m_enemyHeadCamera, true);
}

Videcam* GameControll::CurrentVidecamComponent() const {
    if (m_currentVidecam < 0 || static_cast<size_t>(m_currentVidecam) >= m_videcams.size()) return nullptr;
    return m_videcams[static_cast<size_t>(m_currentVidecam)].Get();
}

void GameControll::ShowVidecamName() {
    Videcam* cam = CurrentVidecamComponent();
    if (m_videcamRoomNameText && cam) m_videcamRoomNameText->text = "Camera " + cam->m_cameraRoonName;
}

void GameControll::SetSecurityCameras() {
    Object* playerCamera = player ? player->cameraTransform : nullptr;
    if (m_watchingVidecams) {
        if (player) PlayClipAtPoint(GetScene(), m_videcamOffSound, player->GetObject().Position());
        Show(gameControllPanel, true);
        Show(videcamControllPanel, false);
        m_watchingVidecams = false;
        if (player) player->locked = false;
        Show(playerCamera, true);
        if (Videcam* cam = CurrentVidecamComponent()) Show(cam->m_camera, false);
        return;
    }
    if (m_videcams.empty() || (player && player->locked)) return;
    // The first camera still in the level; with every one of them gone there is nothing to show.
    int first = -1;
    for (size_t i = 0; i < m_videcams.size() && first < 0; ++i)
        if (m_videcams[i]) first = static_cast<int>(i);
    if (first < 0) return;
    Show(gameControllPanel, false);
    Show(videcamControllPanel, true);
    m_currentVidecam = first;
    m_watchingVidecams = true;
    if (player) player->locked = true;
    Show(playerCamera, false);
    Videcam* cam = CurrentVidecamComponent();
    Show(cam->m_camera, true);
    PlayClipAtPoint(GetScene(), m_videcamOnSound, cam->GetObject().Position());
    ShowVidecamName();
}

void GameControll::SetSecurityCamerasChange(int step) {
    const int count = static_cast<int>(m_videcams.size());
    if (count >= 2) {
        if (Videcam* cam = CurrentVidecamComponent()) Show(cam->m_camera, false);
        // Wraps at both ends; a camera destroyed meanwhile is stepped over in the same direction.
        for (int tries = 0; tries < count; ++tries) {
            if (step > 0)
                m_currentVidecam = m_currentVidecam + 1 >= count ? 0 : m_currentVidecam + 1;
            else
                m_currentVidecam = m_currentVidecam <= 0 ? count - 1 : m_currentVidecam - 1;
            if (CurrentVidecamComponent()) break;
        }
        if (Videcam* cam = CurrentVidecamComponent()) {
            Show(cam->m_camera, true);
            ShowVidecamName();
        }
    }
    if (Videcam* cam = CurrentVidecamComponent())
        PlayClipAtPoint(GetScene(), m_videcamChangeSound, cam->GetObject().Position());
}

void GameControll::SetEffect(PictureEffectType effect) {
    if (m_currentEffect != PictureEffectType::Null) RemoveEffect(m_currentEffect);
    m_currentEffect = effect;
    auto callEnemies = [this] {
        if (!player) return;
        const Vec3 at = player->GetObject().Position();
        for (Enemy* e : Alive(enemy)) e->CallEnemy(at);
    };
    auto alwaysSee = [this] {
        for (Enemy* e : Alive(enemy)) e->alwaysSeePlayer = true;
    };
    auto unlimitedStamina = [this] {
        if (player) player->m_unlimitedStamina = true;
    };
    switch (effect) {
    case PictureEffectType::EnemyCall: callEnemies(); break;
    case PictureEffectType::EnemyAlwaysSeePlayer: alwaysSee(); break;
    case PictureEffectType::UnlimitedStamina: unlimitedStamina(); break;
    case PictureEffectType::AddEyePills: AddEyePills(1); break;
    case PictureEffectType::Random:
        // The outcome drawn is what stays in effect, so the next picture ends the right thing.
        switch (GetRandom().Range(0, 4)) {
        case 0:
            AddEyePills(1);
            m_currentEffect = PictureEffectType::AddEyePills;
            break;
        case 1:
            alwaysSee();
            m_currentEffect = PictureEffectType::EnemyAlwaysSeePlayer;
            break;
        case 2:
            callEnemies();
            m_currentEffect = PictureEffectType::EnemyCall;
            break;
        default:
            unlimitedStamina();
            m_currentEffect = PictureEffectType::UnlimitedStamina;
            break;
        }
        break;
    case PictureEffectType::RandomBad:
        if (GetRandom().Range(0, 2) == 0) {
            alwaysSee();
            m_currentEffect = PictureEffectType::EnemyAlwaysSeePlayer;
        } else {
            callEnemies();
            m_currentEffect = PictureEffectType::EnemyCall;
        }
        break;
    case PictureEffectType::Null:
    default: break;
    }
}

void GameControll::RemoveEffect(PictureEffectType effect) {
    if (effect == PictureEffectType::UnlimitedStamina) {
        if (player) player->m_unlimitedStamina = false;
    } else if (effect == PictureEffectType::EnemyAlwaysSeePlayer) {
        for (Enemy* e : Alive(enemy)) {
            e->alwaysSeePlayer = false;
            e->ResetPatrol();
        }
    }
}

void GameControll::AddPaperPicture() {
    m_currenPicturestCount += 1;
    if (m_paperPicturesAnimationUI) m_paperPicturesAnimationUI->Play(m_addPaperPictureAnimation);
    if (m_currentPapersCountText)
        m_currentPapersCountText->text =
            std::to_string(m_currenPicturestCount) + "/" + std::to_string(m_needPicturesCount);
}

void GameControll::ChangePaperPictureIcon() {
    if (m_currentPicture) m_currentPicture->sprite = m_nextPicture;
}

} // namespace dr
