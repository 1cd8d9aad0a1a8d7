#pragma once
// The main menu: shows the last run's result and books its XP, selects a level, an enemy set
// and a difficulty, buys locked ones with XP, applies the settings, resets progress, starts a
// run and quits. Everything it remembers lives in the preference store.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace dr {

class Slider;
class Button;
class Text;
template <class T> class RecordFields;

struct LevelSetup {
    std::string name;
    std::string m_sceneName;
    std::string m_description;
    Object* m_levelShowGameobject = nullptr;
    bool m_lockByDefault = false;
    int m_lockState = 0;
    int m_price = 0;
    static void Fields(RecordFields<LevelSetup>& f);
};

struct EnemySetup {
    std::string name;
    int m_enemyModeId = 0;
    std::string m_description;
    std::vector<Object*> m_enemyShowGameobject;
    bool m_lockByDefault = false;
    int m_lockState = 0;
    int m_price = 0;
    static void Fields(RecordFields<EnemySetup>& f);
};

struct DifficultSetup {
    std::string name;
    int m_difficultId = 0;
    std::string m_description;
    static void Fields(RecordFields<DifficultSetup>& f);
};

class MainMenu : public Component {
public:
    Slider* volumeSlider = nullptr;
    Slider* sensitivitySlider = nullptr;
    Object* m_lockImageGameObject = nullptr;
    Button* m_playButton = nullptr;
    Object* m_startGameWindow = nullptr;
    Object* m_setupGameWindow = nullptr;
    Object* m_returnedFormGameWindow = nullptr;
    Text* m_plus_Xp_text = nullptr;
    Text* m_collectedPicturesCountText = nullptr;
    Text* resultHeadingText = nullptr; // tells an escape from a death
    std::string m_loadingSceneName;
    std::vector<LevelSetup> m_levels;
    std::vector<EnemySetup> m_enemys;
    std::vector<DifficultSetup> m_difficults;
    Text* m_xp_text = nullptr;
    Text* m_levelNameText = nullptr;
    Text* m_levelDescriptionText = nullptr;
    Text* m_levelPriceText = nullptr;
    Object* m_buyLevelIconGO = nullptr;
    Object* m_level_NotEnoughXP = nullptr;
    Text* m_enemyNameText = nullptr;
    Text* m_enemyDescriptionText = nullptr;
    Text* m_enemyPriceText = nullptr;
    Object* m_buyEnemyIconGO = nullptr;
    Object* m_enemy_NotEnoughXP = nullptr;
    Text* m_difficultNameText = nullptr;
    Text* m_difficultDescriptionText = nullptr;
    // Tells the player when progress is not being saved, or an action's change could not be
    // (a full disk): shown with the sentence while there is one, hidden otherwise. Null (the
    // default): the log alone says so.
    Text* saveProblemText = nullptr;
    // The pictures drifting behind the menu (their parent object): shown only while none of
    // m_windowsOverBackdrop is open and no save problem is written at the bottom, so they never
    // pass under another window's text or controls. Null (the default): left as the scene has
    // them.
    Object* m_backdropPictures = nullptr;
    std::vector<Object*> m_windowsOverBackdrop;

    void OnCreate() override;
    void OnFrame() override;

    void ChangeLevel(int direction);
    void ChangeEnemy(int direction);
    void ChangeDifficulty(int direction);
    void BuyMode(int kind);
    void StartGame();
    void ApplyConfig();
    void ClearAllSaves();
    void QuitGame();

    int Xp() const { return m_xp; }
    bool LevelLocked() const { return m_levelLocked; }
    bool EnemyLocked() const { return m_enemyLocked; }
    int LevelIndex() const { return m_levelIndex; }
    // What saveProblemText shows; empty when saving works.
    const std::string& SaveMessage() const { return m_saveMessage; }

private:
    void ShowSelection();
    void ShowRunEnding(int ending);
    void UpdateLockState();
    // Shows sentence on saveProblemText (hides it when empty).
    void ShowSaveMessage(const std::string& sentence);
    // The sentence for a store that does not save at all, or whose last write failed.
    std::string StandingSaveMessage();
    // The menu indexes the selected record of each list; a designer who left one empty gets a
    // message instead of a crash.
    bool HasRecords() const;

    int m_levelIndex = 0;
    int m_enemyIndex = 0;
    int m_difficultIndex = 0;
    bool m_levelLocked = false;
    bool m_enemyLocked = false;
    int m_xp = 0;
    std::string m_saveMessage;
};

} // namespace dr
