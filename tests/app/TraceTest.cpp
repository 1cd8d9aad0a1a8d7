// --trace and --autoplay-setup: the bot chooses a setting in the menu as a player does (buying a
// locked one with stored XP), and the trace follows that level run frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"

namespace {

using namespace dr::test;

std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class TraceTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-trace"};
    std::string Store() const { return (dir / "p.db").string(); }
    std::string Trace() const { return (dir / "run.trace").string(); }
    void GiveXp(int xp) {
        dr::Prefs prefs(Store());
        ASSERT_TRUE(prefs.SetInt("XP", xp));
    }
};

// The Twins (locked, 300 XP) on Hard, bought with the store's XP: the trace has the level's
// frames only, in order, with the Twins (and no other enemy), and its end is the run's end.
TEST_F(TraceTest, ABoughtSettingIsPlayedAndEveryLevelFrameTraced) {
    GiveXp(1000);
    Output r = Darkroom("--headless --autoplay --autoplay-setup 0,1,2 --seed 3 --frames 72000 --summary --prefs " +
                        Store() + " --trace " + Trace());
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json summary = LastJsonLine(r.out);
    ASSERT_EQ(summary["runScene"], "Level1") << summary.dump();
    const std::string run = summary["run"];
    ASSERT_TRUE(run == "won" || run == "dead") << summary.dump();

    const std::vector<nlohmann::json> trace = ReadTrace(Trace());
    ASSERT_GT(trace.size(), 600u) << "a run of at least ten seconds";
    const std::vector<std::string> order = {"intro", "playing", run};
    size_t at = 0;
    bool bothSeen = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        const nlohmann::json& f = trace[i];
        ASSERT_EQ(f["scene"], "Level1") << i;
        ASSERT_EQ(f["level"], 1) << i;
        if (i > 0) {
            ASSERT_EQ(f["frame"].get<int64_t>(), trace[i - 1]["frame"].get<int64_t>() + 1) << "no frame left out, " << i;
            ASSERT_GE(f["t"].get<double>(), trace[i - 1]["t"].get<double>()) << i;
        }
        // The phases come in the run's order and never go back.
        while (at < order.size() && f["phase"] != order[at]) ++at;
        ASSERT_LT(at, order.size()) << "phase " << f["phase"] << " out of order at line " << i;
        std::set<std::string> names;
        for (const auto& e : f["enemies"]) {
            names.insert(e["name"].get<std::string>());
            ASSERT_GE(e["d"].get<double>(), 0.0);
            ASSERT_TRUE(e["state"].is_string() && e["onScreen"].is_boolean());
            if (!e["awake"].get<bool>()) ASSERT_FALSE(e["onScreen"].get<bool>()) << "asleep is not seen";
        }
        for (const std::string& n : names) ASSERT_TRUE(n == "TwinA" || n == "TwinB") << n << " at line " << i;
        if (names.size() == 2) bothSeen = true;
    }
    EXPECT_TRUE(bothSeen) << "both Twins are in the level";
    EXPECT_EQ(trace.back()["phase"], run);
    EXPECT_EQ(trace.back()["found"], summary["picturesCollected"]);

    // The purchase was booked, and kept beside the run's XP.
    dr::Prefs prefs(Store());
    EXPECT_EQ(prefs.GetInt("Enemy1LockState"), 1);
    EXPECT_EQ(prefs.GetInt("XP"), 1000 - 300 + summary["xpEarned"].get<int>());
}

// Without the XP the choice stays locked: the bot gives up in the menu, nothing is traced and
// nothing bought.
TEST_F(TraceTest, ALockedChoiceWithoutTheXpEndsTheLaunchInTheMenu) {
    GiveXp(100);
    Output r = Darkroom("--headless --autoplay --autoplay-setup 0,1,0 --seed 3 --frames 20000 --summary --prefs " +
                        Store() + " --trace " + Trace());
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["scene"], "MainMenu");
    EXPECT_LT(summary["frames"].get<int>(), 20000) << "it quit rather than wait";
    EXPECT_FALSE(summary.contains("runScene")) << summary.dump();
    EXPECT_TRUE(ReadTrace(Trace()).empty());
    dr::Prefs prefs(Store());
    EXPECT_EQ(prefs.GetInt("XP"), 100);
    EXPECT_FALSE(prefs.HasKey("Enemy1LockState") && prefs.GetInt("Enemy1LockState") == 1);
}

// A level that cannot open (its scene file broken) hands the loading scene back to the menu:
// the bot tries a few times, then quits saying so, instead of going round for ever.
TEST_F(TraceTest, ALevelThatNeverOpensEndsTheAutoplayInTheMenu) {
    std::filesystem::copy(DR_ASSETS_DIR, dir / "assets", std::filesystem::copy_options::recursive);
    std::ofstream(dir / "assets/scenes/Level1.json", std::ios::trunc) << "{ not a scene";
    const Output r = RunCommand("DARKROOM_ASSETS='" + (dir / "assets").string() + "' XDG_CACHE_HOME='" + (dir / "cache").string() +
                                "' " + std::string(DR_DARKROOM_BIN) + " --headless --autoplay --frames 30000 --summary --prefs " + Store());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("AutoPlayer: the level did not open (3 tries); giving up"), std::string::npos) << r.out;
    const nlohmann::json summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["scene"], "MainMenu");
    EXPECT_LT(summary["frames"].get<int>(), 30000) << "it quit rather than go round";
}

} // namespace
