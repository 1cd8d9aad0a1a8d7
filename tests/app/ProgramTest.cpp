// The darkroom program as a user runs it: options, the summary line, recorded input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"
#include "tests/support/Rows.h"

namespace {

using namespace dr::test;

class ProgramTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-app"};
    std::string Prefs() { return "--prefs " + (dir / "prefs.db").string(); }
};

TEST_F(ProgramTest, HeadlessRunPrintsTheSummary) {
    Output r = Darkroom("--headless --frames 30 --dt 0.05 --summary " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    auto j = LastJsonLine(r.out);
    EXPECT_EQ(j["scene"], "MainMenu") << "the start scene hands over to the menu";
    EXPECT_EQ(j["frames"], 30);
    EXPECT_NEAR(j["time"].get<double>(), 1.5, 1e-5);
}

TEST_F(ProgramTest, SummaryReportsTheWallClockFrameTimes) {
    auto j = LastJsonLine(Darkroom("--headless --frames 30 --summary " + Prefs()).out);
    const auto& ms = j["frameMs"];
    ASSERT_TRUE(ms.is_object()) << j.dump();
    for (const char* key : {"mean", "p50", "p99", "max"}) {
        ASSERT_TRUE(ms[key].is_number()) << key << " in " << j.dump();
        EXPECT_GT(ms[key].get<double>(), 0.0) << key;
    }
    EXPECT_LE(ms["p50"].get<double>(), ms["p99"].get<double>());
    EXPECT_LE(ms["p99"].get<double>(), ms["max"].get<double>());
    EXPECT_LE(ms["mean"].get<double>(), ms["max"].get<double>());

    auto none = LastJsonLine(Darkroom("--headless --frames 0 --summary " + Prefs()).out);
    EXPECT_EQ(none["frames"], 0);
    EXPECT_TRUE(none["frameMs"].is_null()) << none.dump();
}

TEST_F(ProgramTest, RecordedInputCanEndTheRun) {
    std::ofstream(dir / "quit.input") << "# stop early\n10 quit\n";
    Output r = Darkroom("--headless --frames 100 --summary --input " + (dir / "quit.input").string() + " " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LastJsonLine(r.out)["frames"], 10);
}

// The autoplayer's input, written with --record-input, replays with --input to the same place.
TEST_F(ProgramTest, AutoplayRecordsInputThatReplaysTheRun) {
    const std::string recorded = (dir / "autoplay.input").string();
    Output played = Darkroom("--headless --autoplay --seed 2 --frames 2400 --summary --record-input " + recorded + " " + Prefs());
    ASSERT_EQ(played.status, 0) << played.out;
    Output replayed = Darkroom("--headless --seed 2 --frames 2400 --summary --input " + recorded + " --prefs " +
                               (dir / "replay.db").string());
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    const auto a = LastJsonLine(played.out), b = LastJsonLine(replayed.out);
    EXPECT_EQ(a["scene"], "Level1");
    EXPECT_EQ(b["player"], a["player"]);
    EXPECT_EQ(b["enemies"], a["enemies"]);
    EXPECT_EQ(b["runTime"], a["runTime"]);
    EXPECT_EQ(b["stateHash"], a["stateHash"]) << "positions, states and the store alike";
}

// The autoplayer's numbers are checked before anything runs: a bad tuning file stops the program
// with a message naming the key (an assets folder holding only the scenes folder and the file).
TEST_F(ProgramTest, AutoplayRefusesABadTuningFileBeforeItRuns) {
    struct Row {
        const char* name;
        const char* file;
        const char* message;
    };
    const Row rows[] = {
        {"a text for a number", "{\"eyes\": {\"turnRate\": \"fast\"}}", "bot/tuning.json: eyes.turnRate: must be a number in [0, 1000]"},
        {"not JSON", "turnRate = 5", "bot/tuning.json: not a JSON object"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.MakeFolder("assets/scenes");
        dir.Write("assets/bot/tuning.json", row.file);
        const Output r = Darkroom("--headless --autoplay --frames 5 " + Prefs(), "DARKROOM_ASSETS='" + (dir / "assets").string() + "' ");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(std::string("darkroom: ") + row.message), std::string::npos) << r.out;
    }
}

struct BadArgs {
    const char* name;
    const char* args;
    const char* message;
};
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

class ProgramRefuses : public ProgramTest, public ::testing::WithParamInterface<BadArgs> {};

TEST_P(ProgramRefuses, WithAMessageAndExitCode2) {
    Output r = Darkroom(std::string("--headless ") + GetParam().args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramRefuses,
                         ::testing::Values(BadArgs{"NegativeFrames", "--frames -3", "--frames needs a whole number"},
                                           BadArgs{"SizeWithoutHeight", "--size 100", "--size needs WIDTHxHEIGHT"},
                                           BadArgs{"ZeroStep", "--dt 0", "--dt needs seconds"},
                                           BadArgs{"UnknownOption", "--wat", "unknown option '--wat'"},
                                           BadArgs{"SceneWithoutAName", "--scene", "--scene needs a value"},
                                           BadArgs{"MissingInputFile", "--input /nonexistent/x.input",
                                                   "cannot read the input file"},
                                           // Without limits these cost minutes and gigabytes, or never end.
                                           BadArgs{"HugeScreenshot", "--size 16384x16384 --screenshot /dev/null",
                                                   "--size 16384x16384 is too large"},
                                           BadArgs{"WideScreen", "--size 8193x100", "at most 8192 pixels a side"},
                                           BadArgs{"TooManyPixels", "--size 8192x8192", "37748736 pixels in all"},
                                           BadArgs{"EndlessInput", "--input /dev/zero",
                                                   "/dev/zero: cannot read the input file: it is not a regular file"},
                                           BadArgs{"EmptyInputPath", "--input ''", "--input needs a file path"},
                                           BadArgs{"InputIsAFolder", "--input /tmp", "/tmp: cannot read the input file: it is a folder"},
                                           BadArgs{"RecordWithoutAutoplay", "--record-input /tmp/x.input", "--record-input needs --autoplay"},
                                           BadArgs{"EmptyRecordPath", "--autoplay --record-input ''", "--record-input needs a file path"},
                                           BadArgs{"SafeAreaThreeEdges", "--safe-area 10,0,10", "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"},
                                           BadArgs{"SafeAreaFiveEdges", "--safe-area 1,2,3,4,5", "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"},
                                           BadArgs{"SafeAreaNegative", "--safe-area 0,-5,0,0", "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"}),
                         RowName());

TEST_F(ProgramTest, RoundTripThroughTheScenesOwnButtons) {
    Output r = Darkroom("--headless --summary --input " + std::string(DR_TESTS_DIR) + "/inputs/round-trip.input " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    // The scenes open in the order a player sees them.
    std::vector<std::string> opened;
    for (const std::string& l : Lines(r.out))
        if (l.rfind("Scenes: opened ", 0) == 0) opened.push_back(l.substr(15));
    EXPECT_EQ(opened, (std::vector<std::string>{"'Start'", "'MainMenu'", "'Loading'", "'Level1'", "'Loading'", "'MainMenu'"}));
    const auto summary = LastJsonLine(r.out);
    EXPECT_EQ(summary["scene"], "MainMenu");
    // The run left from the pause panel: still playing when it was left, nothing earned.
    EXPECT_EQ(summary["runScene"], "Level1");
    EXPECT_EQ(summary["run"], "playing");
    EXPECT_EQ(summary["picturesCollected"], 0);
    EXPECT_EQ(summary["xpEarned"], 0);
    EXPECT_GT(summary["runTime"].get<double>(), 0.0);
    Output dump = Darkroom("--dump-prefs " + Prefs());
    ASSERT_EQ(dump.status, 0) << dump.out;
    auto lines = Lines(dump.out);
    for (const char* expected : {"GameLevel\tstring\tMainMenu", "EnemyMode\tint\t0", "GameDifficulty\tint\t0"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << dump.out;
    // Leaving from the pause panel gives up the run: no result reaches the menu and no XP is booked.
    for (const std::string& l : lines)
        for (const char* key : {"ReturnFromGame\t", "PLUS_XP\t", "CollectedPictures\t", "XP\t"})
            EXPECT_NE(l.rfind(key, 0), 0u) << l;
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
}

// --dump-prefs looks and never repairs: a missing or damaged store is reported with status 1,
// and the folder is exactly as it was.
TEST_F(ProgramTest, DumpPrefsChangesNothingAndSaysWhatIsWrong) {
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    std::filesystem::copy_file(std::string(DR_TESTS_DIR) + "/prefs/data/bad-row.db", dir / "damaged.db");
    {
        dir.Write("text.db", "volume=7\n");
    }
    const Case cases[] = {
        {"Missing", (dir / "new/prefs.db").string(), "does not exist"},
        {"Damaged", (dir / "damaged.db").string(), "malformed entries"},
        {"NotADatabase", (dir / "text.db").string(), "not a usable preference store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) before.push_back(e.path().string());
        Output r = Darkroom("--dump-prefs --prefs " + c.path);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        std::vector<std::string> after;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) after.push_back(e.path().string());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "something was created or moved";
    }
}

TEST_F(ProgramTest, UnknownSceneExitsWithAMessage) {
    Output r = Darkroom("--headless --frames 1 --scene NoSuchScene " + Prefs());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no scene named 'NoSuchScene'"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, HelpListsTheOptions) {
    Output r = Darkroom("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* opt : {"--headless", "--scene", "--frames", "--seed", "--prefs", "--dt", "--input", "--size", "--summary",
                            "--version", "--autoplay", "--record-input"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST_F(ProgramTest, VersionPrintsTheNameAndVersionAndRunsNothing) {
    // Before any other option is looked at, and without touching the preference store.
    for (const char* args : {"--version", "--version --headless --frames 5 --scene NoSuchScene"}) {
        Output r = Darkroom(std::string(args) + " " + Prefs());
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, std::string("Darkroom ") + DR_VERSION + "\n") << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db")) << "a version query created the store";
}

} // namespace
