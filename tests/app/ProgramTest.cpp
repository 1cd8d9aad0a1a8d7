// The darkroom program as a user runs it: options, the summary line, recorded input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "engine/prefs/Prefs.h"
#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"
#include "tests/support/Rows.h"

namespace {

using namespace dr::test;

// Runs the darkroom program with real command lines and checks what comes back: exit status,
// printed text, the JSON summary and the files on disk. ProgramTest gives a test its temporary
// folder and the option that puts the preference store in it, so runs given that option within one
// test share a store. Two parameterised fixtures build on it to go through tables of refused
// options and refused output paths. Where a test runs the program twice the order can matter,
// since the second run may read the recording or the store that the first one left.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string, with no error.
    return {std::istreambuf_iterator<char>(in), {}};
}

// gtest builds a new fixture object for each test, so files written to dir by one test are not
// there for the next.
class ProgramTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-app"};
    // The path goes into the command line unquoted, so the temporary folder's path must hold no
    // spaces.
    std::string Prefs() { return "--prefs " + (dir / "prefs.db").string(); }
};

TEST_F(ProgramTest, HeadlessRunPrintsTheSummary) {
    Output r = Darkroom("--headless --frames 30 --dt 0.05 --summary " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    auto j = LastJsonLine(r.out);
    EXPECT_EQ(j["scene"], "MainMenu") << "the start scene hands over to the menu";
    EXPECT_EQ(j["frames"], 30);
    // 30 frames of 0.05 seconds make 1.5 seconds of game time; the tolerance leaves room for the
    // rounding of summed steps.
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
    // Percentiles can only rise towards the maximum. The mean is held against the maximum alone,
    // because one slow frame can lift it far above the median: 29 frames of 1 ms and one of 300 ms
    // have a mean of about 11 and a median of 1.
    EXPECT_LE(ms["p50"].get<double>(), ms["p99"].get<double>());
    EXPECT_LE(ms["p99"].get<double>(), ms["max"].get<double>());
    EXPECT_LE(ms["mean"].get<double>(), ms["max"].get<double>());

    // With no frames there is nothing to measure, so the summary must give null here and not an
    // object of zeros that would read as real timings.
    auto none = LastJsonLine(Darkroom("--headless --frames 0 --summary " + Prefs()).out);
    EXPECT_EQ(none["frames"], 0);
    EXPECT_TRUE(none["frameMs"].is_null()) << none.dump();
}

// --input-frames counts as recorded input does: the start scene's load of the menu holds the
// count while it reads and uploads, so the run ends on the frame a script's "10 quit" would.
TEST_F(ProgramTest, InputFramesCountAsRecordedInputDoes) {
    const auto byInput = LastJsonLine(Darkroom("--headless --input-frames 10 --summary " + Prefs()).out);
    EXPECT_EQ(byInput["inputFrames"], 10);
    EXPECT_GT(byInput["frames"], 10) << "the menu's load showed more frames than it counts";
    std::ofstream(dir / "quit.input") << "10 quit\n";
    const auto byQuit = LastJsonLine(Darkroom("--headless --summary --input " + (dir / "quit.input").string() + " " + Prefs()).out);
    // Total frames are compared, not input frames: both runs must pass through the same held
    // frames during the load and stop at the same point.
    EXPECT_EQ(byQuit["frames"], byInput["frames"]);
    const auto byFrames = LastJsonLine(Darkroom("--headless --frames 10 --summary " + Prefs()).out);
    EXPECT_EQ(byFrames["frames"], 10) << "--frames still counts every frame";
}

TEST_F(ProgramTest, RecordedInputCanEndTheRun) {
    // The comment line in the script has to be skipped for the quit after it to be read.
    std::ofstream(dir / "quit.input") << "# stop early\n10 quit\n";
    // --frames 100 bounds the run should the script's quit not take effect; the inputFrames check
    // below then tells the two endings apart.
    Output r = Darkroom("--headless --frames 100 --summary --input " + (dir / "quit.input").string() + " " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    // At the script's frame 10: the start scene's load of the menu holds recorded input's frame
    // number while it reads and uploads (SceneManager::HoldsInput), so the run has more frames.
    const auto j = LastJsonLine(r.out);
    EXPECT_EQ(j["inputFrames"], 10);
    EXPECT_GE(j["frames"], 10);
}

// The autoplayer's input, written with --record-input, replays with --input to the same place.
TEST_F(ProgramTest, AutoplayRecordsInputThatReplaysTheRun) {
    const std::string recorded = (dir / "autoplay.input").string();
    Output played = Darkroom("--headless --autoplay --seed 2 --frames 2400 --summary --record-input " + recorded + " " + Prefs());
    ASSERT_EQ(played.status, 0) << played.out;
    // The replay takes the same seed and frame count but a store of its own. The first run may
    // have changed prefs.db, and starting from that changed store could lead the replay elsewhere;
    // the state hash compared below also covers the store.
    Output replayed = Darkroom("--headless --seed 2 --frames 2400 --summary --input " + recorded + " --prefs " +
                               (dir / "replay.db").string());
    ASSERT_EQ(replayed.status, 0) << replayed.out;
    const auto a = LastJsonLine(played.out), b = LastJsonLine(replayed.out);
    // Shows that the autoplayer got past the menus. Without this, two runs that both sat in a menu
    // could agree on everything below and prove nothing about play.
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
        // The second argument is put in as an environment setting, which points the program at the
        // small assets folder just made. The five frames keep the run short should the bad file be
        // accepted.
        const Output r = Darkroom("--headless --autoplay --frames 5 " + Prefs(), "DARKROOM_ASSETS='" + (dir / "assets").string() + "' ");
        EXPECT_EQ(r.status, 2) << r.out;
        // The program's name is part of the text looked for, so the message has to come from
        // darkroom's own error report and start with the file's path.
        EXPECT_NE(r.out.find(std::string("darkroom: ") + row.message), std::string::npos) << r.out;
    }
}

struct BadArgs {
    const char* name;
    const char* args;
    const char* message;
};
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is used because ProgramTest already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class ProgramRefuses : public ProgramTest, public ::testing::WithParamInterface<BadArgs> {};

TEST_P(ProgramRefuses, WithAMessageAndExitCode2) {
    // No --prefs is passed here, so a row's own arguments must be enough to get the run refused.
    Output r = Darkroom(std::string("--headless ") + GetParam().args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

// The size rows take the two limits apart. 8193x100 is only 819300 pixels but one pixel too wide,
// while 8192x8192 keeps to the side limit and fails on its 67108864 pixels, above the 37748736
// allowed. The quoted '' in a row becomes an empty argument, which is a different case from a
// missing one.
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
                                           BadArgs{"SafeAreaNegative", "--safe-area 0,-5,0,0", "--safe-area needs LEFT,TOP,RIGHT,BOTTOM"},
                                           BadArgs{"EmptyTracePath", "--trace ''", "--trace needs a file path"},
                                           BadArgs{"SetupWithoutAutoplay", "--autoplay-setup 0,1,2", "--autoplay-setup needs --autoplay"},
                                           BadArgs{"SetupTwoSteps", "--autoplay --autoplay-setup 0,1", "--autoplay-setup needs LEVEL,ENEMIES,DIFFICULTY"},
                                           BadArgs{"SetupNegative", "--autoplay --autoplay-setup 0,-1,0", "--autoplay-setup needs LEVEL,ENEMIES,DIFFICULTY"}),
                         RowName());

// A file the run writes must never be the store, one of its side files, an input or a folder:
// such a run is refused before it starts, naming both options, and every file stays as it was.
// Files are compared as files: other spellings, hard and symbolic links all lead to the store.
struct OutputClash {
    const char* name;
    // Makes what the row needs in the folder (the store S.db exists with progress, and an
    // input file in.input) and answers the options after --headless --frames 3.
    std::string (*args)(const TempFolder& dir);
    const char* says; // besides both options' names
    // Usually first and second are the two options that clash. Where only one option is at fault,
    // second repeats it or holds another piece of the message, such as the system's own error
    // text.
    const char* first;
    const char* second;
    // The default lets most rows leave the status out; only the two rows with a missing folder
    // give 1.
    int status = 2; // 1: the run cannot write there (as when a write at its end fails)
};
void PrintTo(const OutputClash& c, std::ostream* os) { *os << c.name; }

// Rows pass names such as ./in.input through here and count on the odd spelling reaching the
// program, so the path must not be tidied.
std::string P(const TempFolder& dir, const std::string& name) { return (dir / name).string(); }
// Starts with a space so that a row can append it straight after a path.
std::string Store(const TempFolder& dir) { return " --prefs " + P(dir, "S.db"); }

// Each row holds a function and not finished text, because the table is built before any temporary
// folder exists. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer; whatever a row needs has to come through its folder argument.
const OutputClash kOutputClashes[] = {
    {"RecordInputIsTheStore", [](const TempFolder& d) { return "--autoplay --record-input " + P(d, "S.db") + Store(d); },
     "is the preference store", "--record-input", "--prefs"},
    {"ScreenshotIsTheStore", [](const TempFolder& d) { return "--screenshot " + P(d, "S.db") + Store(d); },
     "is the preference store", "--screenshot", "--prefs"},
    {"ScreenshotIsTheStoresLog", [](const TempFolder& d) { return "--screenshot " + P(d, "S.db-wal") + Store(d); },
     "-wal file of the preference store", "--screenshot", "--prefs"},
    {"RecordInputIsTheStoresIndex",
     [](const TempFolder& d) { return "--autoplay --record-input " + P(d, "S.db-shm") + Store(d); },
     "-shm file of the preference store", "--record-input", "--prefs"},
    {"ScreenshotIsTheStoresJournal", [](const TempFolder& d) { return "--screenshot " + P(d, "S.db-journal") + Store(d); },
     "-journal file of the preference store", "--screenshot", "--prefs"},
    {"AnotherSpellingOfTheStore",
     [](const TempFolder& d) {
         // The path goes down into sub, back up through .., and over a . and a doubled slash to
         // S.db. The folder must exist for the system to be able to walk that way.
         d.MakeFolder("sub");
         return "--screenshot " + d.Path().string() + "/sub/.././/S.db" + Store(d);
     },
     "is the preference store", "--screenshot", "--prefs"},
    {"AHardLinkToTheStore",
     [](const TempFolder& d) {
         // A hard link is a second name for the same file, with no link to follow, so comparing
         // resolved paths would miss it; only the identity of the file gives it away.
         std::filesystem::create_hard_link(d / "S.db", d / "hard.png");
         return "--screenshot " + P(d, "hard.png") + Store(d);
     },
     "is the preference store", "--screenshot", "--prefs"},
    {"ASymbolicLinkToTheStore",
     [](const TempFolder& d) {
         // Here the names differ and the link has to be followed before the two paths meet at
         // S.db.
         std::filesystem::create_symlink(d / "S.db", d / "soft.png");
         return "--screenshot " + P(d, "soft.png") + Store(d);
     },
     "is the preference store", "--screenshot", "--prefs"},
    {"ALinkToTheStoresLogNotMadeYet",
     [](const TempFolder& d) {
         // A symbolic link can be made before its target exists. With no file there to compare,
         // the clash can be seen only from where the link points.
         std::filesystem::create_symlink(d / "S.db-wal", d / "later.png");
         return "--screenshot " + P(d, "later.png") + Store(d);
     },
     "-wal file of the preference store", "--screenshot", "--prefs"},
    {"TheStoreThroughALinkedFolder",
     [](const TempFolder& d) {
         // The link points back at the folder that holds it, so the last part of the path is an
         // ordinary file and it is the parent that must be resolved. The snapshot does not loop on
         // it, since recursive_directory_iterator does not follow folder links by default.
         std::filesystem::create_directory_symlink(d.Path(), d / "alias");
         return "--screenshot " + P(d, "alias/S.db") + Store(d);
     },
     "is the preference store", "--screenshot", "--prefs"},
    {"TheDefaultStore",
     [](const TempFolder& d) {
         // This row passes no --prefs. The test sets XDG_DATA_HOME to the data folder, which makes
         // data/darkroom/prefs.db the default store. The folders come first because copy_file does
         // not create them.
         std::filesystem::create_directories(d / "data/darkroom");
         std::filesystem::copy_file(d / "S.db", d / "data/darkroom/prefs.db");
         return "--screenshot " + P(d, "data/darkroom/prefs.db");
     },
     "is the preference store", "--screenshot", "the preference store"},
    {"RecordInputIsTheInput",
     [](const TempFolder& d) { return "--autoplay --record-input " + P(d, "in.input") + " --input " + P(d, "in.input") + Store(d); },
     "is the file of --input", "--record-input", "--input"},
    {"ScreenshotIsTheInput",
     [](const TempFolder& d) { return "--screenshot " + P(d, "in.input") + " --input " + P(d, "./in.input") + Store(d); },
     "is the file of --input", "--screenshot", "--input"},
    {"BothOutputsOneFile",
     [](const TempFolder& d) {
         // Neither spelling of out exists yet, so the clash must be noticed from the paths, before
         // one output creates the file and the other overwrites it.
         return "--autoplay --record-input " + P(d, "out") + " --screenshot " + P(d, "./out") + Store(d);
     },
     "is the file --record-input writes", "--screenshot", "--record-input"},
    {"ScreenshotIsAFolder", [](const TempFolder& d) { return "--screenshot " + d.Path().string() + Store(d); },
     "is a folder", "--screenshot", "--screenshot"},
    {"RecordInputIsAFolder",
     [](const TempFolder& d) { return "--autoplay --record-input " + P(d, "sub/") + Store(d); },
     "is a folder", "--record-input", "--record-input"},
    {"ScreenshotOnAFullDevice", [](const TempFolder& d) { return "--screenshot /dev/full" + Store(d); },
     "is not a regular file", "--screenshot", "/dev/full"},
    // Found out at the start, not after the whole run.
    {"RecordInputInAMissingFolder",
     [](const TempFolder& d) { return "--autoplay --record-input " + P(d, "missing/run.input") + Store(d); },
     "cannot write the recorded input", "--record-input", "No such file or directory", 1},
    {"ScreenshotInAMissingFolder", [](const TempFolder& d) { return "--screenshot " + P(d, "missing/x.png") + Store(d); },
     "cannot write the screenshot", "--screenshot", "No such file or directory", 1},
    {"TraceIsTheStore", [](const TempFolder& d) { return "--trace " + P(d, "S.db") + Store(d); },
     "is the preference store", "--trace", "--prefs"},
    {"TraceIsTheScreenshot",
     [](const TempFolder& d) { return "--screenshot " + P(d, "out") + " --trace " + P(d, "./out") + Store(d); },
     "is the file --screenshot writes", "--trace", "--screenshot"},
};

class ProgramRefusesOutputs : public ProgramTest, public ::testing::WithParamInterface<OutputClash> {};

TEST_P(ProgramRefusesOutputs, BeforeTheRunNamingBothAndChangingNothing) {
    {
        // The inner scope destroys this Prefs object before the first snapshot, so that closing
        // the store cannot change files between the two snapshots. The saved XP gives the store
        // contents that a wrong write would destroy.
        dr::Prefs prefs((dir / "S.db").string());
        prefs.SetInt("XP", 600);
    }
    dir.Write("in.input", "2 quit\n");
    dir.MakeFolder("sub");
    // Must run before the first snapshot: a row's function may create links, folders and a copied
    // store, which would otherwise count as changes made by the program.
    const std::string args = GetParam().args(dir);
    // Pairs each path with its contents. Folders and symbolic links are listed with empty
    // contents, so a link whose target is absent is still recorded without being read. Times are
    // not compared, only names and bytes.
    auto snapshot = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            files.push_back({e.path().string(), e.is_regular_file() && !e.is_symlink() ? ReadFile(e.path()) : ""});
        // The directory iterator gives no fixed order, so two listings of an unchanged folder are
        // comparable only once sorted.
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = snapshot();
    // XDG_DATA_HOME is set for every row, although only the row without --prefs depends on it; it
    // keeps the default store inside the temporary folder.
    Output r = Darkroom("--headless --frames 3 " + args, "XDG_DATA_HOME='" + (dir / "data").string() + "'");
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(GetParam().first), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(GetParam().second), std::string::npos) << r.out;
    // The program prints this when it opens a scene, as the round-trip test below relies on, so
    // its absence shows that the refusal came before the first scene.
    EXPECT_EQ(r.out.find("Scenes: opened"), std::string::npos) << "the run started:\n" << r.out;
    // Compared inside EXPECT_TRUE so that a failure prints this short message and not the bytes of
    // the database.
    EXPECT_TRUE(snapshot() == before) << "a file was created, changed or removed";
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramRefusesOutputs, ::testing::ValuesIn(kOutputClashes), RowName());

// No HOME, no XDG_DATA_HOME and a user the system knows no home for (a service account, a
// container's odd uid): the game runs without saving and says so, instead of filling whatever
// folder it was started from.
TEST_F(ProgramTest, WithNoHomeAnywhereItRunsWithoutSavingAndSaysSo) {
    // Only root may switch to another user, and the search for setpriv is made only once that is
    // settled.
    if (geteuid() != 0 || RunCommand("command -v setpriv").status != 0)
        GTEST_SKIP() << "needs root and setpriv to run as a user without a home";
    const uid_t stranger = 54321;
    // getpwuid gives null for a user with no entry. Were there one, the program could find a home
    // through it and the case under test would not arise.
    if (getpwuid(stranger)) GTEST_SKIP() << "uid " << stranger << " has an entry in the user list here";
    dir.MakeFolder("cwd");
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    // The stranger must be able to write to cwd, or the check at the end that it is still empty
    // would pass merely because writing was forbidden. The folder above is opened too, so that the
    // stranger can enter it and create the cache folder there.
    std::filesystem::permissions(dir / "cwd", std::filesystem::perms::all);
    // The program and its assets are copied where the stranger can reach them: the build may live
    // in a private folder (a checkout under /root), which only root may enter.
    namespace fs = std::filesystem;
    fs::copy_file(DR_DARKROOM_BIN, dir / "darkroom");
    fs::copy(fs::path(DR_TESTS_DIR) / ".." / "assets", dir / "assets", fs::copy_options::recursive);
    // Copied files keep the modes they had, which may shut out other users. Folders are opened
    // fully, and files become readable to everyone.
    for (const auto& e : fs::recursive_directory_iterator(dir / "assets"))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    // The iterator above visits what is inside assets but not assets itself, so the top folder
    // needs its own change.
    fs::permissions(dir / "assets", fs::perms::all);
    const std::string cache = (dir / "cache").string();
    // The steps nest from left to right: enter cwd, where a stray store would land, drop both home
    // variables, then change user and group and run the copied program. Clearing the groups stops
    // root's own memberships from giving the stranger extra access. The cache folder is named
    // outright because there is no home to derive one from.
    Output r = RunCommand("cd '" + (dir / "cwd").string() + "' && env -u HOME -u XDG_DATA_HOME XDG_CACHE_HOME='" + cache +
                          "' DARKROOM_ASSETS='" + (dir / "assets").string() + "' setpriv --reuid=" + std::to_string(stranger) +
                          " --regid=" + std::to_string(stranger) + " --clear-groups '" + (dir / "darkroom").string() +
                          "' --headless --frames 5 --summary");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("HOME is not set"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("runs without saving"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd")) << "the store went into the current folder";
}

TEST_F(ProgramTest, RoundTripThroughTheScenesOwnButtons) {
    Output r = Darkroom("--headless --summary --input " + std::string(DR_TESTS_DIR) + "/inputs/round-trip.input " + Prefs());
    ASSERT_EQ(r.status, 0) << r.out;
    // The scenes open in the order a player sees them.
    std::vector<std::string> opened;
    // rfind with position 0 tests whether the line starts with the text. That text is 15
    // characters long, so substr(15) leaves the scene's name with its quotes.
    for (const std::string& l : Lines(r.out))
        if (l.rfind("Scenes: opened ", 0) == 0) opened.push_back(l.substr(15));
    EXPECT_EQ(opened, (std::vector<std::string>{"'Start'", "'MainMenu'", "'Loading'", "'Level1'", "'Loading'", "'MainMenu'"}));
    const auto summary = LastJsonLine(r.out);
    // This is the scene the program ended in, while runScene and the fields after it still
    // describe the level that was left.
    EXPECT_EQ(summary["scene"], "MainMenu");
    // The run left from the pause panel: still playing when it was left, nothing earned.
    EXPECT_EQ(summary["runScene"], "Level1");
    EXPECT_EQ(summary["run"], "playing");
    EXPECT_EQ(summary["picturesCollected"], 0);
    EXPECT_EQ(summary["xpEarned"], 0);
    EXPECT_GT(summary["runTime"].get<double>(), 0.0);
    // A second process reads the store after the first has ended, so these values must have been
    // saved to disk and not just held in memory.
    Output dump = Darkroom("--dump-prefs " + Prefs());
    ASSERT_EQ(dump.status, 0) << dump.out;
    // A line is key, type and value, parted by tabs. The tab that closes each unwanted key below
    // makes the match cover the whole key, so XP would not match a longer key that merely begins
    // with those letters.
    auto lines = Lines(dump.out);
    for (const char* expected : {"GameLevel\tstring\tMainMenu", "EnemyMode\tint\t0", "GameDifficulty\tint\t0"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << dump.out;
    // Leaving from the pause panel gives up the run: no result reaches the menu and no XP is booked.
    for (const std::string& l : lines)
        for (const char* key : {"ReturnFromGame\t", "PLUS_XP\t", "CollectedPictures\t", "XP\t"})
            EXPECT_NE(l.rfind(key, 0), 0u) << l;
    // std::string compares by character code, so in the order expected here capital letters come
    // before small ones.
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
    // The damaged sample is copied, so the one kept with the tests stays as it is whatever the
    // program does to its store.
    std::filesystem::copy_file(std::string(DR_TESTS_DIR) + "/prefs/data/bad-row.db", dir / "damaged.db");
    {
        dir.Write("text.db", "volume=7\n");
    }
    // The missing store lies in a folder that is missing too, so creating just the parent folder
    // would already show up as a difference.
    const Case cases[] = {
        {"Missing", (dir / "new/prefs.db").string(), "does not exist"},
        {"Damaged", (dir / "damaged.db").string(), "malformed entries"},
        {"NotADatabase", (dir / "text.db").string(), "not a usable preference store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before;
        // The listing covers the whole temporary folder and not just the store's path, so a side
        // file left next to a database that was opened for writing would be seen.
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
    // The status is 1, not the 2 given for a malformed option: the command line is well formed,
    // and it is the search for the scene that fails.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no scene named 'NoSuchScene'"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, HelpListsTheOptions) {
    Output r = Darkroom("--help");
    EXPECT_EQ(r.status, 0);
    // The names are listed by hand, so an option added to the program is checked here only once it
    // is added to this list.
    for (const char* opt : {"--headless", "--scene", "--frames", "--seed", "--prefs", "--dt", "--input", "--size", "--summary",
                            "--version", "--autoplay", "--record-input"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST_F(ProgramTest, VersionPrintsTheNameAndVersionAndRunsNothing) {
    // Before any other option is looked at, and without touching the preference store.
    for (const char* args : {"--version", "--version --headless --frames 5 --scene NoSuchScene"}) {
        // The second set of arguments names a scene that does not exist, which would end an
        // ordinary run with status 1; getting 0 shows that --version wins over it.
        Output r = Darkroom(std::string(args) + " " + Prefs());
        EXPECT_EQ(r.status, 0) << args;
        // The whole output is compared, so an extra line, such as a warning or a scene being
        // opened, fails the test.
        EXPECT_EQ(r.out, std::string("Darkroom ") + DR_VERSION + "\n") << args;
    }
    // Both runs were given this path through Prefs(), so a store created by either of them would
    // be found here.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db")) << "a version query created the store";
}

} // namespace
