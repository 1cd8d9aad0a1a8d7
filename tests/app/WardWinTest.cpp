// The Ward won from the menu: tests/inputs/ward-win.input (recorded by the autoplayer with
// --seed 122 and --autoplay-setup 2,0,0) replayed on a store holding 1200 XP buys the Ward in the
// menu, plays it from the loading scene (both floors, the code note, the keycard, the fuse),
// leaves through the staff exit and books the gain: the XP is what was held, less the Ward's
// price, plus what the win earns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

const nlohmann::json* Fields(const nlohmann::json& objects, const std::string& object, const std::string& cls) {
    for (const auto& o : objects)
        if (o["name"] == object)
            for (const auto& c : o["components"])
                if (c["class"] == cls) return &c["fields"];
    return nullptr;
}

TEST(WardWinTest, BoughtInTheMenuWonAndTheGainBooked) {
    const std::string assets = DR_ASSETS_DIR;
    // What the files say: the Ward's price, its pictures and the easy multiplier, and the win
    // panel's 250 a picture.
    const nlohmann::json menu = ReadJson(assets + "/scenes/MainMenu.json")["objects"];
    const nlohmann::json ward = ReadJson(assets + "/scenes/Ward.json")["objects"];
    const nlohmann::json* m = Fields(menu, "Menu", "MainMenu");
    const nlohmann::json* gc = Fields(ward, "GameController", "GameControll");
    ASSERT_TRUE(m && gc);
    int price = -1;
    for (const auto& l : (*m)["m_levels"])
        if (l["m_sceneName"] == "Ward") price = l["m_price"];
    ASSERT_GT(price, 0);
    const int pictures = (*gc)["m_needPicturesCount"];
    float multiplier = 0.f;
    for (const auto& mode : (*gc)["m_difficultyModes"])
        if (mode["m_DifficultyModeId"] == 0) multiplier = mode["m_XP_Multiplayer"];
    const int gain = int(std::nearbyint(multiplier * float(pictures * 250)));
    const int held = 1200;
    ASSERT_GE(held, price) << "the store holds enough to buy the Ward";

    TempFolder dir{"darkroom-ward-win"};
    const std::string store = (dir / "prefs.db").string();
    {
        dr::Prefs prefs(store);
        ASSERT_TRUE(prefs.SetInt("XP", held));
    }
    Output r = Darkroom("--headless --seed 122 --summary --input " + std::string(DR_TESTS_DIR) + "/inputs/ward-win.input --prefs " + store);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> opened;
    for (const std::string& l : Lines(r.out))
        if (l.rfind("Scenes: opened ", 0) == 0) opened.push_back(l.substr(15));
    EXPECT_EQ(opened, (std::vector<std::string>{"'Start'", "'MainMenu'", "'Loading'", "'Ward'", "'Loading'", "'MainMenu'"}));
    const auto summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["scene"], "MainMenu");
    EXPECT_EQ(summary["runScene"], "Ward");
    EXPECT_EQ(summary["run"], "won");
    EXPECT_EQ(summary["picturesCollected"], pictures);
    EXPECT_EQ(summary["xpEarned"], gain);
    EXPECT_EQ(summary["xp"], held - price + gain) << "bought, then won";

    Output dump = Darkroom("--dump-prefs --prefs " + store);
    ASSERT_EQ(dump.status, 0) << dump.out;
    const auto lines = Lines(dump.out);
    for (const std::string& line : {"XP\tint\t" + std::to_string(held - price + gain), std::string("WardLockState\tint\t1"),
                                    "PLUS_XP\tint\t" + std::to_string(gain)})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << dump.out;
}

} // namespace
} // namespace dr::test
