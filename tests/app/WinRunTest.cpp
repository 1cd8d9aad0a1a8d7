// Level1 won from tests/inputs/win.input (recorded by the autoplayer with --seed 19): from the
// start scene through the menu and the loading scene, every picture taken by recorded input, out
// through the exit, the win panel's Exit, and back in the menu, which books the gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// What the level says a won run earns: the pictures it needs, the easy difficulty's multiplier
// (the menu's first) and the win panel's exit kind (2: 250 a picture).
struct Gain {
    int pictures = 0;
    int perPicture = 0;
    float multiplier = 0.f;
};

Gain LevelGain() {
    Gain g;
    const std::string assets = DR_ASSETS_DIR;
    const nlohmann::json level = ReadJson(assets + "/scenes/Level1.json");
    for (const auto& object : level["objects"])
        if (object["name"] == "GameController")
            for (const auto& c : object["components"])
                if (c["class"] == "GameControll") {
                    g.pictures = c["fields"]["m_needPicturesCount"];
                    for (const auto& mode : c["fields"]["m_difficultyModes"])
                        if (mode["m_DifficultyModeId"] == 0) g.multiplier = mode["m_XP_Multiplayer"];
                }
    const nlohmann::json panel = ReadJson(assets + "/templates/level/GameWinPanel.json");
    for (const auto& child : panel["object"]["children"])
        if (child["name"] == "Exit")
            for (const auto& c : child["components"])
                if (c["class"] == "Button") {
                    const int kind = c["fields"]["onClick"][0]["arg"];
                    g.perPicture = kind == 2 ? 250 : kind == 1 ? 100 : 0;
                }
    return g;
}

TEST(WinRunTest, EveryPictureTheExitAndTheWinPanelBookTheGainInTheMenu) {
    const Gain gain = LevelGain();
    ASSERT_GT(gain.pictures, 0);
    ASSERT_GT(gain.perPicture, 0) << "the win panel's Exit leaves with a result";
    ASSERT_GT(gain.multiplier, 0.f);
    // The product in whole numbers, times the multiplier in float, an exact half to the even one.
    const float value = gain.multiplier * float(gain.pictures * gain.perPicture);
    const int expected = int(std::nearbyint(value));

    TempFolder dir{"darkroom-win"};
    const std::string prefs = "--prefs " + (dir / "prefs.db").string();
    Output r = Darkroom("--headless --seed 19 --summary --input " + std::string(DR_TESTS_DIR) + "/inputs/win.input " + prefs);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> opened;
    for (const std::string& l : Lines(r.out))
        if (l.rfind("Scenes: opened ", 0) == 0) opened.push_back(l.substr(15));
    EXPECT_EQ(opened, (std::vector<std::string>{"'Start'", "'MainMenu'", "'Loading'", "'Level1'", "'Loading'", "'MainMenu'"}));
    const auto summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["scene"], "MainMenu");
    EXPECT_EQ(summary["run"], "won");
    EXPECT_EQ(summary["picturesCollected"], gain.pictures);
    EXPECT_EQ(summary["picturesNeeded"], gain.pictures);
    EXPECT_EQ(summary["xpEarned"], expected);
    EXPECT_EQ(summary["xp"], expected) << "the menu added the gain to a fresh total";

    Output dump = Darkroom("--dump-prefs " + prefs);
    ASSERT_EQ(dump.status, 0) << dump.out;
    const auto lines = Lines(dump.out);
    for (const std::string& line : {"PLUS_XP\tint\t" + std::to_string(expected), "XP\tint\t" + std::to_string(expected),
                                    std::string("ReturnFromGame\tint\t0"), std::string("GameLevel\tstring\tMainMenu")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << dump.out;
}

} // namespace
} // namespace dr::test
