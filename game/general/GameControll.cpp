/*
 * Runs one game from the intro to the win or the catch, and is the place where content and other
 * objects call in. OnCreate puts the enemies to sleep, locks the player and loads the stored
 * settings, which pick the enemies and difficulty of this run; OnStart then places the pictures
 * and pills. SkipCutscene leads to CutsceneEndSequence, which frees the player and wakes the
 * chosen enemies. The views, pause, tips, effects and result are separate parts that share this
 * object's fields, and many methods here just pass a call on to them. The enemy list is the main
 * shared state: it decides who is woken, tuned, watched for and put back to sleep.
 */
#include "game/general/GameControll.h"
#include "engine/core/Registry.h"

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
#include "game/mobile/TouchControlsVisibility.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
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
    // ScreenFade has an int and a FadeMode overload, so the cast is needed to name the int one,
    // which is the form registered for calls by name. MainMenuExit below needs it for the same
    // reason.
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

// The name of the catalogue record at position `itemId`; empty when there is none, so a tip for
// an unknown item still reads as a sentence fragment rather than failing.
std::string ItemName(const Inventory* inventory, int itemId) {
    if (!inventory || !inventory->m_itemsDatabase || itemId < 0) return {};
    const auto& items = inventory->m_itemsDatabase->Items;
    if (static_cast<size_t>(itemId) >= items.size()) return {};
    return items[static_cast<size_t>(itemId)].name;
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
    m_intro.Begin();
    // 5
    Show(m_cutscenePanel, true);
    // Stays locked until CutsceneEndSequence releases it.
    if (player) player->locked = true;
    // 6
    m_tips.Load();
    m_tips.Clear();
    // 7: the enemies come alive at the end of the intro, after the difficulty is in place.
    for (Enemy* e : Alive(enemy)) e->GetObject().SetActive(false);
    // Emptied only after the loop above has used it to reach the scene's enemies. LoadGameSettings
    // refills it with those of the chosen mode, so the others stay asleep when the intro ends.
    enemy.clear();
    // 8
    LoadGameSettings();
}

// Applies the stored choices in an order that matters: the enemy mode fills the enemy list before
// ApplyDifficulty walks it. With the two swapped, the list would still be empty and the enemies
// would keep their scene values.
void GameControll::LoadGameSettings() {
    Prefs& prefs = GetEngine().GetPrefs();
    // Without a usable stored value the volume falls back to full. The slider is set along with
    // the sound so the settings panel shows what is heard.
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
        // The default is the middle of the slider, so a maxValue of 10 gives 5. With neither a
        // stored value nor a slider, the player keeps the sensitivity set in the scene.
        sensitivitySlider->value = 0.5f * sensitivitySlider->maxValue;
        if (player) player->mouseSensetivity = sensitivitySlider->value;
    }
    ApplySettings(GameSettings::Load(prefs, "GameControll"));

    int modeId = prefs.HasKey("EnemyMode") ? prefs.GetInt("EnemyMode") : 0;
    int mode = FindEnemyModeIndex(modeId);
    // An unknown mode id leaves the enemy list empty, but loading goes on to the difficulty.
    if (mode == -1) {
        Log::Info("Wrond enemy mode id, cant find mode in Enemy Modes list");
    } else {
        for (const Ref<Enemy>& e : m_enemyModes[mode].m_enemys) enemy.push_back(e);
    }

    int difficulty;
    if (prefs.HasKey("GameDifficulty")) {
        difficulty = FindDifficultyModeIndex(prefs.GetInt("GameDifficulty"));
        // A stored id without a record ends the load here: the enemies keep their own values and
        // the XP multiplier is not set. When nothing is stored, the record with id 0 is used
        // instead.
        if (difficulty == -1) {
            Log::Info("Wrond difficulty mode id, cant find mode in difficulty Modes list");
            return;
        }
    } else {
        difficulty = FindDifficultyModeIndex(0);
        if (difficulty == -1) return;
    }
    ApplyDifficulty(m_difficultyModes[difficulty]);
    // The multiplier belongs to the difficulty, not to an enemy: a mode whose enemy list is empty
    // (or whose enemies are all gone) still earns the chosen difficulty's XP. An enemy mode id
    // with no record is a broken set-up, and such a run keeps earning nothing.
    if (mode != -1) m_result.SetXpMultiplier(m_difficultyModes[difficulty].m_XP_Multiplayer);
}

// Copies the record's values into the enemies listed now; an enemy added to the list later would
// not get them.
void GameControll::ApplyDifficulty(const DifficultyModes& r) {
    for (Enemy* e : Alive(enemy)) {
        if (!e) continue;
        e->seeDistance = r.m_enemySeeDistance;
        e->enemyFOV = r.m_enemyFOV;
        e->lostTime = r.m_enemyLostTime;
        e->walkSpeed = r.m_enemyMoveSpeed;
        // A record with a chase speed of 0 leaves each enemy its own, while the other values are
        // always overwritten.
        if (r.m_enemyChaseSpeed > 0.f) e->chaseSpeed = r.m_enemyChaseSpeed;
    }
}

// Returns a position in the list, not an id: with ids 3, 0, 5 a search for 5 gives 2. The first of
// duplicate ids wins, and callers must check for -1 before indexing.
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
    // The time scale belongs to the engine and not to this scene, so it is set here instead of
    // being assumed to be 1, for instance after a pause.
    GetEngine().GetTime().timeScale = 1.f;
    Show(pausePanel, false);
    Show(enemyEyesControllPanel, false);
    ShowCount();
}

// The pause button is read before the enemy-eyes view spends its time, and the HUD is written
// after both, so it shows the pill count as this frame's input left it.
void GameControll::OnFrame() {
    m_result.Tick(GetTime().deltaTime);
    UpdateInput();
    UpdateHud();
    m_intro.Print(player ? player->AS : nullptr);
}

void GameControll::UpdateInput() {
    if (GetEngine().Input().WasButtonPressed("Pause")) PauseGame();
    m_eyes.Tick(GetTime().deltaTime);
}

void GameControll::UpdateHud() {
    // Rewritten every frame, so code that changes m_eyesCount, such as the enemy-eyes view through
    // its reference, need not refresh the text itself.
    if (m_eyesPillsCountText) m_eyesPillsCountText->text = std::to_string(m_eyesCount);
    // Written when the answer is false too, which is what clears the flag once the last enemy
    // loses sight of the player.
    if (player) player->m_enemySeePlayer = AnyEnemySeesPlayer();
}

bool GameControll::AnyEnemySeesPlayer() const {
    for (Enemy* e : Alive(enemy))
        if (e && e->seePlayer) return true;
    return false;
}

void GameControll::SkipCutscene() {
    StopAllSequences(); // the intro's delays, a pending tip hide, an earlier intro end
    m_intro.Complete();
    // Has to come after StopAllSequences, which would otherwise cancel it. Calling SkipCutscene
    // again during the wait drops the first ending and starts the one second over.
    StartSequence(CutsceneEndSequence());
}

// A coroutine: SkipCutscene returns while this is still waiting, and the steps after the wait run
// in a later frame. Until then the player is locked and the enemies asleep, so nothing can hunt a
// player who cannot move.
Sequence GameControll::CutsceneEndSequence() {
    co_await WaitSeconds(1.0);
    if (fadeScreen) fadeScreen->Play(fadeOutAnimName);
    Show(m_cutscenePanel, false);
    if (player) player->locked = false;
    for (Enemy* e : Alive(enemy)) // a copy: activation callbacks may change the list
        if (e) e->GetObject().SetActive(true);
}

void GameControll::PauseGame() { m_pause.TogglePause(); }

void GameControll::ConfigureApply() {
    Prefs& prefs = GetEngine().GetPrefs();
    {
        // The inner braces end the transaction, and with it the writing of both values, before
        // they are read back below.
        Prefs::Transaction settings(prefs);
        if (volumeSlider) prefs.SetFloat("Volume", volumeSlider->value);
        if (sensitivitySlider) prefs.SetFloat("Sensitivity", sensitivitySlider->value);
    }
    // Applies what is read back from the store rather than the slider values, through the same
    // check as LoadGameSettings, so the sound now matches what the next load will give. Volume
    // again falls back to 1.
    auto v = StoredSliderValue(prefs, "Volume", volumeSlider, "GameControll");
    Audio::SetMasterVolume(v ? *v : 1.f);
    if (auto s = StoredSliderValue(prefs, "Sensitivity", sensitivitySlider, "GameControll"); s && player)
        player->mouseSensetivity = *s;
}

// Can be called again during a run. Each setting is copied into the object that uses it, so a
// captions or touch component created later does not get it from here.
void GameControll::ApplySettings(const GameSettings& settings) {
    settings.ApplyToEngine(GetEngine());
    if (player) {
        player->headBob = settings.headBob;
        player->invertY = settings.invertY;
        if (Camera* camera = player->cameraTransform ? player->cameraTransform->GetComponent<Camera>() : nullptr) {
            // A value below 0 means the scene's own angle has not been noted yet. It is taken
            // once, before the first override: with a scene at 60 and a setting of 90, removing
            // the setting later returns to 60, where reading the camera again would give 90.
            if (m_sceneFieldOfView < 0.f) m_sceneFieldOfView = camera->fieldOfView;
            camera->fieldOfView = settings.fieldOfView.value_or(m_sceneFieldOfView);
        }
    }
    Scene& scene = GetScene();
    for (Captions* c : scene.FindAll<Captions>()) c->SetOn(settings.captions);
    for (TouchControlsVisibility* t : scene.FindAll<TouchControlsVisibility>()) t->m_showAlways = settings.touchControlsAlways;
}

// The form for callers that only have a number. One that FadeModeFrom does not know is ignored,
// and nothing fades.
void GameControll::ScreenFade(int mode) {
    if (auto m = FadeModeFrom(mode)) ScreenFade(*m);
}

void GameControll::ScreenFade(FadeMode mode) {
    // The death fade is also what records the catch, so a catch shown without this fade would have
    // to mark the result itself.
    if (mode == FadeMode::Death) m_result.MarkCaught();
    m_pause.Fade(mode);
}

void GameControll::GameOver() {
    // The text is filled in before the panel appears, so the panel never opens with old figures.
    if (m_gameOverFiguresText) m_gameOverFiguresText->text = EndFigures(m_gameOverFigures, m_gameOverXpKind);
    Show(gameOverPanel, true);
}

void GameControll::GameWin() {
    m_result.MarkWon();
    Show(gameControllPanel, false);
    if (m_gameWinFiguresText) m_gameWinFiguresText->text = EndFigures(m_gameWinFigures, m_gameWinXpKind);
    Show(gameWinPanel, true);
    if (player) {
        player->locked = true;
        // Closing the enemy-eyes view clears locked but does not touch lockedByDying, so this
        // second flag outlasts it.
        player->lockedByDying = true;
    }
    for (Enemy* e : Alive(enemy)) // a copy: activation callbacks may change the list
        if (e) e->GetObject().SetActive(false);
}

void GameControll::ResetPlayerStates() {
    // Caught while looking through another camera: back to the player's own eyes first, so the
    // kill is seen from there. Each branch is the closing half of its view's toggle.
    if (m_eyes.Open()) m_eyes.Toggle();
    if (m_videcamViewer.Open()) m_videcamViewer.Toggle();
    if (m_hideHudAtCatch) Show(gameControllPanel, false);
}

void GameControll::MainMenuExit(int kind) {
    if (auto k = ExitKindFrom(kind)) MainMenuExit(*k);
}

void GameControll::MainMenuExit(ExitKind kind) { m_result.HandOver(kind); }

void GameControll::TryAgain() { m_result.PlayAgain(); }

// Reports the first problem found, or an empty string when there is none.
std::string GameControll::CheckContent(const GameControll& c) {
    if (c.m_gameOverXpKind != 1 && c.m_gameOverXpKind != 2) return "m_gameOverXpKind is not 1 or 2";
    if (c.m_gameWinXpKind != 1 && c.m_gameWinXpKind != 2) return "m_gameWinXpKind is not 1 or 2";
    // Written with ! so that a NaN is refused as well as a negative time.
    if (!(c.m_killHoldTime >= 0.f)) return "m_killHoldTime is below 0";
    // A throwaway copy, loaded only to learn whether the tip sentences can be read; the run loads
    // its own in OnCreate.
    TipTexts tips;
    if (std::string error; !TipTexts::Load(tips, error)) return "its tip sentences: " + error;
    return {};
}

void GameControll::ShowTip(int itemId, int kind) {
    if (auto k = TipKindFrom(kind)) ShowTip(itemId, *k);
}

// The name is looked up at the moment of the call. Without an inventory, a database or a matching
// record it is empty, and the tip is still shown.
void GameControll::ShowTip(int itemId, TipKind kind) { m_tips.Show(kind, ItemName(inventory, itemId)); }

void GameControll::AddEyePills(int count) { m_eyes.AddPills(count); }

void GameControll::SetEnemyEyes() { m_eyes.Toggle(); }

void GameControll::SetSecurityCameras() { m_videcamViewer.Toggle(); }

void GameControll::SetSecurityCamerasChange(int step) { m_videcamViewer.Step(step); }

void GameControll::SetEffect(PictureEffectType effect) { m_effects.Apply(effect); }

// Writes found and needed as in "2/8". Unlike the pill counter this is not refreshed each frame,
// so code that changes either number has to call it.
void GameControll::ShowCount() {
    if (m_currentPapersCountText)
        m_currentPapersCountText->text =
            std::to_string(m_currenPicturestCount) + "/" + std::to_string(m_needPicturesCount);
}

void GameControll::AddPaperPicture() {
    // The director reads this count every frame, so raising it also shortens the calm and can
    // speed the enemies up.
    m_currenPicturestCount += 1;
    if (m_paperPicturesAnimationUI) m_paperPicturesAnimationUI->Play(m_addPaperPictureAnimation);
    ShowCount();
}

void GameControll::ChangePaperPictureIcon() {
    if (m_currentPicture) m_currentPicture->sprite = m_nextPicture;
}

} // namespace dr
