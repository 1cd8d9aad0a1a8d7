#pragma once
// The spine of a run, one per level scene: gathers the player and enemies, applies the saved
// settings, picks the chosen enemy mode and difficulty, types the intro, pauses, fades, ends
// the run in a death or a win and hands the result back to the menu through the preferences.
//
// Its designer-set fields and operations are what scenes name; the jobs behind them are parts
// of their own, each reading the fields it needs: the intro's typewriter (IntroPrinter), pause
// and the fade screen (PauseAndFade), the tip line (HudTips), the enemy-eyes view and the
// security-camera viewer (EnemyEyesView, SecurityCameraViewer), the pictures' effects
// (PictureEffects) and the run's result and hand-over (RunResult). The parts' timed sequences
// run on the controller, so SkipCutscene's stop of every sequence reaches them all.
//
// Its creation runs before any enemy's (kExecutionOrder): it deactivates the enemies before
// their own creation step can copy a speed that the difficulty has not written yet.
//
// Lifetimes: enemies and security cameras are held as weak handles (a level may destroy one while
// the run goes on; every loop skips the gone ones). The panels, texts, sliders, fade player and
// the player are parts of the level scene that nothing destroys before the scene itself.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "game/general/EnemyEyesView.h"
#include "game/general/HudTips.h"
#include "game/general/IntroPrinter.h"
#include "game/general/PauseAndFade.h"
#include "game/general/PictureEffects.h"
#include "game/general/RunModes.h"
#include "game/general/RunResult.h"
#include "game/general/SecurityCameraViewer.h"
#include "game/items/PicturePaper.h" // PictureEffectType
#include "game/player/CatchResponder.h"

namespace dr {

class PlayerController;
class Enemy;
class Videcam;
class ClipPlayer;
class Text;
class Image;
class Slider;
class ItemsSpawner;
class Inventory;
struct GameSettings;
template <class T> class RecordFields;

struct DifficultyModes {
    std::string name;
    int m_DifficultyModeId = 0;
    float m_XP_Multiplayer = 0.f;
    float m_enemySeeDistance = 0.f;
    float m_enemyMoveSpeed = 0.f;
    float m_enemyLostTime = 0.f;
    Vec2 m_enemyFOV{0.f};
    float m_enemyChaseSpeed = 0.f; // copied to each enemy's chaseSpeed when above 0
    static void Fields(RecordFields<DifficultyModes>& f);
};

struct EnemyModes {
    std::string name;
    int m_enemyModeId = 0;
    std::vector<Ref<Enemy>> m_enemys; // an enemy may be destroyed while the mode lists it
    static void Fields(RecordFields<EnemyModes>& f);
};

class GameControll : public CatchResponder {
public:
    static constexpr int kExecutionOrder = -1000;

    bool m_mobileTouchInput = false;
    PlayerController* player = nullptr;
    ItemsSpawner* m_spawner = nullptr;
    Inventory* inventory = nullptr;
    std::string m_loadingSceneName;
    std::string m_mainMenuSceneName;
    std::vector<DifficultyModes> m_difficultyModes;
    Text* m_eyesPillsCountText = nullptr;
    std::vector<Ref<Enemy>> enemy; // the enemies of the mode in play; gone ones are skipped
    ClipPlayer* m_eyesPillsAnimationUI = nullptr;
    std::string m_addEyesPillsAnimation;
    int m_eyesCount = 0;
    float m_maxWatchTime = 10.f;
    std::vector<EnemyModes> m_enemyModes;
    AudioClipPtr m_videcamChangeSound, m_videcamOnSound, m_videcamOffSound;
    std::vector<Ref<Videcam>> m_videcams;
    Object* videcamControllPanel = nullptr;
    Text* m_videcamRoomNameText = nullptr;
    ClipPlayer* fadeScreen = nullptr;
    std::string fadeOutAnimName;
    std::string fadeInAnimName;
    Object* enemyEyesControllPanel = nullptr;
    Object* gameControllPanel = nullptr;
    Object* pausePanel = nullptr;
    Object* gameOverPanel = nullptr;
    Object* gameWinPanel = nullptr;
    Slider* volumeSlider = nullptr;
    Slider* sensitivitySlider = nullptr;
    Text* m_TipText = nullptr;
    float m_TipShowTime = 3.f;
    Image* m_currentPicture = nullptr;
    std::string m_nextPicture;
    Text* m_currentPapersCountText = nullptr;
    int m_needPicturesCount = 0;
    int m_currenPicturestCount = 0;
    ClipPlayer* m_paperPicturesAnimationUI = nullptr;
    std::string m_addPaperPictureAnimation;
    std::string m_cutsceneText;
    Object* m_cutscenePanel = nullptr;
    float m_printSpeed = 0.05f;
    Text* m_cutsceneTextArea = nullptr;
    std::vector<AudioClipPtr> m_printSound;
    AudioClipPtr m_printSpaceSound;

    // What the end panels say of the run. Each figures text, when set, is written as its panel
    // comes up, from its format: {found} and {needed} pictures, {time} the run's game time as
    // m:ss, {xp} what leaving by the panel's exit (of kind m_gameOverXpKind / m_gameWinXpKind,
    // 1 or 2, as wired to MainMenuExit) books. Unset, the panels show only what they hold.
    Text* m_gameOverFiguresText = nullptr;
    std::string m_gameOverFigures = "Pictures {found} of {needed}    Time {time}    +{xp} XP";
    int m_gameOverXpKind = 1;
    Text* m_gameWinFiguresText = nullptr;
    std::string m_gameWinFigures = "Pictures {found} of {needed}    Time {time}    +{xp} XP";
    int m_gameWinXpKind = 2;
    // The clip of fadeScreen the death fade plays (a partial dim leaves the last frame seen
    // under the game-over panel); empty: fadeInAnimName.
    std::string m_deathFadeAnimName;
    // Seconds the caught player looks at the enemy before the death fade starts.
    float m_killHoldTime = 1.2f;
    // The catch hides the free-play HUD (touch controls, tips, counters), so only the enemy is seen.
    bool m_hideHudAtCatch = false;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    // The operations scenes call pass numbers (RunModes.h): a number that names no mode does
    // nothing.
    void ScreenFade(int mode);
    void ScreenFade(FadeMode mode) override;
    void SkipCutscene();
    void PauseGame();
    void ConfigureApply();
    void GameOver();
    void GameWin();
    void ResetPlayerStates() override;
    void MainMenuExit(int kind);
    void MainMenuExit(ExitKind kind);
    // Plays the same level again, with the same enemy set and difficulty, through the loading
    // scene, as the menu's start would; nothing of this run is booked.
    void TryAgain();
    // The tip line says the sentence of `kind` about the catalogue's item `itemId` (-1: none).
    void ShowTip(int itemId, TipKind kind);
    void ShowTip(int itemId, int kind);
    void AddEyePills(int count);
    // The enemy-eyes view: opens through the nearest enemy's head camera for m_maxWatchTime
    // seconds of game time at the cost of one pill, or closes it (also whenever the player is
    // locked for another reason, which frees the player).
    void SetEnemyEyes();
    // The security-camera viewer: opens on the first camera, or closes it.
    void SetSecurityCameras();
    // Steps the open viewer: above 0 to the next camera, 0 or below to the previous one, wrapping
    // around at both ends.
    void SetSecurityCamerasChange(int step);
    // A picture was read: ends the lasting effect of the one before, then applies `effect`.
    void SetEffect(PictureEffectType effect);
    // A read picture reached the screen: one more found, the counter shows it.
    void AddPaperPicture();
    // The counter's icon becomes the last picture found (called from the counter's clip).
    void ChangePaperPictureIcon();

    // How the run stands, for the summary and tests.
    bool IsPaused() const { return m_pause.Paused(); }
    bool IsCutsceneDone() const { return m_intro.Done(); }
    float XpMultiplier() const { return m_result.XpMultiplier(); }
    bool HasWon() const { return m_result.Won(); }
    // Game seconds from the level's first frame to the win or the death fade (or until now).
    float RunTime() const { return m_result.Seconds(); }
    // The XP an exit of `kind` books now ("PLUS_XP"); 0 for a kind that books nothing.
    int EarnedXp(int kind) const { return m_result.EarnedXp(kind); }
    // `format` with the run's figures in place of {found}, {needed}, {time} and {xp} (of `xpKind`).
    std::string EndFigures(const std::string& format, int xpKind) const { return m_result.Figures(format, xpKind); }
    bool IsDead() const { return m_result.Caught(); }
    bool IsWatchingEnemyEyes() const { return m_eyes.Open(); }
    float WatchTime() const { return m_eyes.WatchTime(); }
    bool IsWatchingVidecams() const { return m_videcamViewer.Open(); }
    int CurrentVidecam() const { return m_videcamViewer.Current(); }
    // The effect applied last; after a random picture, the outcome drawn.
    PictureEffectType CurrentEffect() const { return m_effects.Current(); }

    // The player's settings beyond volume and sensitivity, applied at once: field of view to the
    // player's camera (its scene value when none is stored), head bob and inverted look to the
    // player, captions and the touch controls to the HUD, and the program-wide ones
    // (GameSettings::ApplyToEngine). Called at creation and by the settings rows.
    void ApplySettings(const GameSettings& settings);

    // The load-time check of the end panels' fields and the tips file: "" when sound.
    static std::string CheckContent(const GameControll& c);

private:
    void LoadGameSettings();
    void ApplyDifficulty(const DifficultyModes& r);
    int FindEnemyModeIndex(int id) const;
    int FindDifficultyModeIndex(int id) const;
    void UpdateInput();
    void UpdateHud();
    bool AnyEnemySeesPlayer() const;
    void ShowCount();
    Sequence CutsceneEndSequence();

    float m_sceneFieldOfView = -1.f; // the player camera's own, before any setting (-1: not read yet)

    // The parts, after the fields they read.
    IntroPrinter m_intro{*this, {m_cutsceneText, m_cutsceneTextArea, m_printSpeed, m_printSound, m_printSpaceSound,
                                 m_mobileTouchInput}};
    PauseAndFade m_pause{*this,
                         {player, pausePanel, fadeScreen, fadeOutAnimName, fadeInAnimName, m_deathFadeAnimName,
                          m_killHoldTime},
                         [this] { GameOver(); }};
    HudTips m_tips{*this, m_TipText, m_TipShowTime};
    EnemyEyesView m_eyes{{player, enemy, m_eyesCount, m_maxWatchTime, gameControllPanel, enemyEyesControllPanel,
                          m_eyesPillsAnimationUI, m_addEyesPillsAnimation}};
    SecurityCameraViewer m_videcamViewer{*this,
                                         {player, m_videcams, gameControllPanel, videcamControllPanel,
                                          m_videcamRoomNameText, m_videcamOnSound, m_videcamOffSound,
                                          m_videcamChangeSound}};
    PictureEffects m_effects{*this, {player, enemy}, [this](int count) { AddEyePills(count); }};
    RunResult m_result{*this, {m_currenPicturestCount, m_needPicturesCount, m_loadingSceneName, m_mainMenuSceneName}};
};

} // namespace dr
