// Bad plans are refused with one message naming the file, the line (and column where one place
// is at fault) and the fault, and leave the caller's plan untouched.
#include "tests/level/LevelTestUtil.h"

#include "engine/core/Log.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// One refused plan: the text to load and the two parts of the message it must produce. `where` is
// matched right after the file path, `what` at any later place in the message, so a row need not
// spell out the whole text.
struct BadPlan {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as gtest requires.
    const char* name;
    const char* text;
    const char* where; // expected ":<line>:<column>: " or ":<line>: " part; "" for whole-plan faults
    const char* what;  // text the message must hold
};
// gtest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const BadPlan& c, std::ostream* os) { *os << c.name; }

// A valid frame the cases vary: lines 1-5 are the grid, 6 the legend header.
#define GRID_OK "grid:\n#####\n#.s.#\n#####\n"

const BadPlan kBadPlans[] = {
    {"UnknownCharacter", "grid:\n#####\n#.s%#\n#####\nlegend:\nmark s: player_start\n", ":3:4: ", "unknown character '%'"},
    {"TabInGrid", "grid:\n#####\n#.s\t#\n#####\nlegend:\nmark s: player_start\n", ":3:4: ", "a tab in the grid"},
    {"NonAsciiByte", "grid:\n#####\n#.s\xc3\xa9#\n#####\nlegend:\nmark s: player_start\n", ":3:4: ", "byte 0xc3"},
    {"DoorInACorner", "grid:\n#####\n#.s.#\n#..D#\n#####\nlegend:\nmark s: player_start\ndoor D: d1\n", ":4:4: ",
     "door 'D' (d1) must stand between two walls"},
    {"DoorAgainstOneWallOnly", "grid:\n#####\n#.s.#\n#.D.#\n#...#\n#####\nlegend:\nmark s: player_start\ndoor D: d1\n", ":4:3: ",
     "must stand between two walls"},
    {"MarkerNotInLegend", "grid:\n#####\n#.sq#\n#####\nlegend:\nmark s: player_start\n", ":3:4: ", "marker 'q' is not defined"},
    {"UnknownDoorKind", "grid:\n#####\n#.s.#\n##D##\n#...#\n#####\nlegend:\nmark s: player_start\ndoor D: d1 kind magic\n", ":9:17: ",
     "unknown door kind 'magic' (expected plain, automatic, locked, jammed, power, code, exit)"},
    {"DoorNotInLegend", GRID_OK "#.Q.#\n#####\nlegend:\nmark s: player_start\n", ":5:3: ", "door 'Q' is not defined"},
    {"LegendMarkerNotInGrid", GRID_OK "legend:\nmark s: player_start\nmark z: spawn_1\n", ":7: ", "marker 'z' (spawn_1) is not in the grid"},
    {"LegendDoorNotInGrid", GRID_OK "legend:\nmark s: player_start\ndoor K: door_key\n", ":7: ", "door 'K' (door_key) is not in the grid"},
    {"DuplicateName", "grid:\n######\n#.st.#\n######\nlegend:\nmark s: player_start\nmark t: player_start\n", ":7:9: ",
     "name 'player_start' is already used on line 6"},
    {"DuplicateNameAcrossKinds", GRID_OK "legend:\nmark s: player_start\nroom player_start: 1 1 3 1\n", ":7:6: ",
     "name 'player_start' is already used on line 6"},
    {"KeyDefinedTwice", GRID_OK "legend:\nmark s: player_start\nmark s: other\n", ":7:6: ", "mark 's' is already defined on line 6"},
    {"KeyTwiceInGrid", "grid:\n######\n#.s.s#\n######\nlegend:\nmark s: player_start\n", ":3:5: ",
     "'s' appears twice in the grid (first on line 3 column 3)"},
    {"FloorAtGridEdge", "grid:\n#####\n..s.#\n#####\nlegend:\nmark s: player_start\n", ":3:1: ", "open here: a walkable cell has no wall to the west"},
    {"RaggedRowLeavesFloorOpen", "grid:\n#####\n#.s.#\n#..\n#####\nlegend:\nmark s: player_start\n", ":3:4: ", "no wall to the south"},
    {"FloorNextToOutside", "grid:\n#####\n#.s.#\n#. .#\n#####\nlegend:\nmark s: player_start\n", ":3:3: ", "no wall to the south"},
    {"MissingPlayerStart", GRID_OK "legend:\nmark s: spawn_1\n", "", "no marker named player_start"},
    {"NoGrid", "cell: 2\n", "", "no 'grid:' section"},
    {"EmptyGrid", "grid:\nlegend:\n", ":1: ", "the grid has no rows"},
    {"UnknownSetting", "cel: 2\n" GRID_OK, ":1:1: ", "unknown setting 'cel'"},
    {"SettingNotANumber", "cell: two\n" GRID_OK, ":1:7: ", "cell must be a number, not 'two'"},
    {"SettingSetTwice", "cell: 2\ncell: 3\n" GRID_OK, ":2:1: ", "already set on line 1"},
    {"CellTooSmall", "cell: 0.1\n" GRID_OK, ":1:7: ", "cell must be in [0.5, 10]"},
    {"CrawlCeilingAboveCeiling", "ceiling: 2\ncrawl_ceiling: 2.5\n" GRID_OK, ":2:16: ", "crawl_ceiling must be at least 0.5 and below the ceiling"},
    {"DoorHeightAboveCeiling", "door_height: 4\n" GRID_OK, ":1:14: ", "door_height must be above 0 and at most the ceiling"},
    {"UnknownLegendKind", GRID_OK "legend:\nmark s: player_start\nlamp l: light\n", ":7:1: ", "unknown legend entry 'lamp'"},
    {"LegendLineWithoutColon", GRID_OK "legend:\nmark s player_start\n", ":6:1: ", "expected '<door|mark|room|trigger|prop> <key>: ...'"},
    {"UnknownOption", GRID_OK "legend:\nmark s: player_start glow 2\n", ":6:22: ", "unknown mark option 'glow' (expected height facing wall)"},
    {"OptionWithoutValue", GRID_OK "legend:\nmark s: player_start height\n", ":6:22: ", "option 'height' needs a value"},
    {"BadFacing", GRID_OK "legend:\nmark s: player_start facing up\n", ":6:29: ", "facing (degrees or north/east/south/west) must be a number"},
    {"WallSideWithoutWall", GRID_OK "legend:\nmark s: player_start wall east\n", ":6: ", "set on the east wall, but its cell (line 3 column 3) has no wall"},
    {"MarkerAboveCeiling", GRID_OK "legend:\nmark s: player_start height 5\n", ":6:29: ", "marker height 5 is above the ceiling"},
    {"DoorKeyNotCapital", GRID_OK "legend:\nmark s: player_start\ndoor k: door_key\n", ":7:6: ", "a door key is one capital letter"},
    {"DoorWiderThanCell", "grid:\n#####\n#.s.#\n##D##\n#...#\n#####\nlegend:\nmark s: player_start\ndoor D: d1 width 3\n", ":9:18: ",
     "door width must be above 0 and at most the cell size (2)"},
    {"BadName", GRID_OK "legend:\nmark s: player/start\n", ":6:9: ", "name 'player/start' may hold only"},
    {"RoomOutsideGrid", GRID_OK "legend:\nmark s: player_start\nroom hall: 1 1 9 1\n", ":7:12: ", "are not a rectangle inside the grid"},
    {"RoomWithoutFloor", GRID_OK "legend:\nmark s: player_start\nroom wall: 0 0 4 0\n", ":7:12: ", "room 'wall' holds no walkable cell"},
    {"RoomCoordinateNotANumber", GRID_OK "legend:\nmark s: player_start\nroom hall: 1 one 3 1\n", ":7:14: ", "row0 must be a whole number"},
    {"RoomTakesNoOptions", GRID_OK "legend:\nmark s: player_start\nroom hall: 1 1 3 1 height 2\n", ":7:20: ", "unknown room option 'height' (it takes none)"},
    {"TriggerZeroHeight", GRID_OK "legend:\nmark s: player_start\ntrigger t: 1 1 3 1 height 0\n", ":7:27: ", "trigger height must be above 0"},
    {"LegendBeforeGrid", "legend:\n" GRID_OK, ":1:1: ", "'legend:' must follow the 'grid:' section"},
    {"PropModelNotAName", GRID_OK "legend:\nmark s: player_start\nprop p1: ../x 1 1\n", ":7:10: ", "prop model '../x' must be a model name"},
    {"PropWithoutCell", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1\n", ":7:9: ", "prop 'p1' needs a model and its cell: <Model> <col> <row>"},
    {"PropCellNotANumber", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk one 1\n", ":7:15: ", "col must be a whole number, not 'one'"},
    {"PropOnAWall", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 0 0\n", ":7:15: ",
     "prop 'p1': cell 0 0 (line 2 column 1) is a wall; a prop stands on a floor cell"},
    {"PropOutsideTheGrid", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 9 1\n", ":7:15: ", "prop 'p1': cell 9 1 is outside the grid"},
    {"PropInADoorway", "grid:\n#####\n#.s.#\n##D##\n#...#\n#####\nlegend:\nmark s: player_start\ndoor D: d1\nprop p1: Box 2 2\n", ":10:14: ",
     "is a door opening; a prop stands on a floor cell"},
    {"PropOffsetPastHalfACell", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1 1 dx 1.5\n", ":7:22: ", "dx must be within half a cell (1)"},
    {"PropAgainstAMissingWall", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1 1 wall east\n", ":7:24: ",
     "prop 'p1' is set against the east wall, but its cell (line 3 column 2) has no wall to the east"},
    {"PropBadWallSide", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1 1 wall up\n", ":7:24: ", "wall must be north, east, south or west, not 'up'"},
    {"PropAtTheCeiling", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1 1 height 3\n", ":7:26: ", "prop height must be at least 0 and below the ceiling (3)"},
    {"PropUnderTheCrawlCeiling", "grid:\n#####\n#.s,#\n#####\nlegend:\nmark s: player_start\nprop p1: Box 3 1 height 1.5\n", ":7:25: ",
     "prop height 1.5 is not below the crawl ceiling (1.2)"},
    {"PropUnknownOption", GRID_OK "legend:\nmark s: player_start\nprop p1: Desk 1 1 size 2\n", ":7:19: ",
     "unknown prop option 'size' (expected dx dz height facing wall)"},
    {"PropNameTaken", GRID_OK "legend:\nmark s: player_start\nprop player_start: Desk 1 1\n", ":7:6: ", "name 'player_start' is already used on line 6"},
};
#undef GRID_OK

// Serves both the table-driven TEST_P and the TEST_F cases below. GetParam() fails in a TEST_F, so
// SetUp and the helpers here must not call it.
class LevelPlanErrorsTest : public ::testing::TestWithParam<BadPlan> {
protected:
    // The log history outlives a single test; clearing it keeps Log::Contains from matching a
    // message that an earlier case left behind.
    void SetUp() override { Log::ClearHistory(); }
    // Returns the path as the string handed to the loader. The expected messages are built from
    // that same string, so the two must not be spelled differently.
    std::string Write(const std::string& name, const std::string& text) { return m_folder.Write(name, text).string(); }
    // gtest constructs a new fixture for each test, so each one gets its own TempFolder object.
    TempFolder m_folder{"darkroom-level"};
    // A reference to what m_folder.Path() returns, so it has to stay declared after m_folder:
    // members are initialised in the order of their declaration.
    const fs::path& m_dir = m_folder.Path();
};

TEST_P(LevelPlanErrorsTest, RefusesWithFileLineAndReason) {
    const BadPlan& bad = GetParam();
    std::string path = Write("bad.plan", bad.text);
    LevelPlan plan;
    // A marker value: a loader that wrote into the caller's plan before it found the fault would
    // be caught by the name check below.
    plan.name = "untouched";
    std::string error;
    // Stops the case here if the plan loads, since there would be no refusal to compare.
    ASSERT_FALSE(LoadLevelPlan(path, plan, error));
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The
    // space that ends `where` matters: ":7: " does not match a message starting ":7:6: ", so a row
    // without a column also checks that none is given.
    EXPECT_EQ(error.rfind(path + bad.where, 0), 0u) << error;
    EXPECT_NE(error.find(bad.what), std::string::npos) << error;
    // Nothing half-filled.
    EXPECT_EQ(plan.name, "untouched");
    // The plan started out empty, so any cell, marker or wall triangle found here would have come
    // from the refused text.
    EXPECT_TRUE(plan.cells.empty());
    EXPECT_TRUE(plan.markers.empty());
    EXPECT_EQ(plan.walls.TriangleCount(), 0u);
    // A refusal is reported twice, through `error` and in the log, where the same text follows
    // "Level: ".
    EXPECT_TRUE(Log::Contains("Level: " + error));
}

// The lambda names the cases after their rows, so a single one can be picked with a gtest filter
// such as *RefusesWithFileLineAndReason/TabInGrid.
INSTANTIATE_TEST_SUITE_P(Plans, LevelPlanErrorsTest, ::testing::ValuesIn(kBadPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither path yields any text, so the messages carry no line number and are compared whole.
// `error` is reused on purpose: the second comparison holds only if the loader replaces the old
// message and does not append to it.
TEST_F(LevelPlanErrorsTest, MissingFileAndFolderAreRefusedByPath) {
    LevelPlan plan;
    std::string error;
    std::string missing = (m_dir / "nope.plan").string();
    EXPECT_FALSE(LoadLevelPlan(missing, plan, error));
    EXPECT_EQ(error, missing + ": cannot open the level plan");
    EXPECT_FALSE(LoadLevelPlan(m_dir.string(), plan, error));
    EXPECT_EQ(error, m_dir.string() + ": is a folder, not a level plan");
}

// Only a regular file is read (a FIFO used to hang the loader), and a grid past the size limit
// is refused before anything is built (1024 x 1024 cells took half a minute and a gigabyte).
TEST_F(LevelPlanErrorsTest, SpecialFilesAndHugeGridsAreRefused) {
    // No writer ever opens this pipe, so an ordinary blocking open for reading would wait forever.
    // The loader has to look at the kind of file first.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.plan").c_str(), 0600), 0);
    // One column past the limit: 257 characters. The floor row below matches it, with 3 characters
    // for "#.s", 253 dots and the closing wall.
    const std::string wall(kMaxPlanCells + 1, '#');
    const std::string wide = "grid:\n" + wall + "\n#.s" + std::string(kMaxPlanCells - 3, '.') + "#\n" + wall +
                             "\nlegend:\nmark s: player_start\n";
    std::string tall = "grid:\n###\n";
    // Adds 256 floor rows, the first holding the start marker. With the wall rows above and below
    // them the grid is 258 rows high, two past the limit.
    for (int r = 0; r < kMaxPlanCells; ++r) tall += r == 0 ? "#s#\n" : "#.#\n";
    tall += "###\nlegend:\nmark s: player_start\n";
    struct Row {
        const char* name;
        std::string path;
        std::string message;
    };
    for (const Row& r : {Row{"Fifo", (m_dir / "pipe.plan").string(), ": cannot read the level plan: it is not a regular file"},
                         Row{"Device", "/dev/zero", ": cannot read the level plan: it is not a regular file"},
                         Row{"TooWide", Write("wide.plan", wide), ":1: the grid is 257 columns by 3 rows; a plan has at most 256"},
                         Row{"TooTall", Write("tall.plan", tall), ":1: the grid is 3 columns by 258 rows"}}) {
        LevelPlan plan;
        std::string error;
        EXPECT_FALSE(LoadLevelPlan(r.path, plan, error)) << r.name;
        // Only the start is compared; the TooTall message may go on after the part given in its
        // row.
        EXPECT_EQ(error.rfind(r.path + r.message, 0), 0u) << r.name << ": " << error;
    }
}

// Props have a limit in all and per cell (hundreds in one hall used to stall the navigation
// build for minutes); the one past either is refused where it stands, the rest load.
TEST_F(LevelPlanErrorsTest, PropsPastTheirLimitsAreRefusedWhereTheyStand) {
    // A 32 x 32 building: lines 2-33 are the grid, 34 the legend header, 35 the start marker.
    auto plan = [](int props, int perCell) {
        std::string text = "grid:\n";
        for (int r = 0; r < 32; ++r) {
            // Walls run round the edge, the start marker stands in cell 1 1 and the rest is floor,
            // which leaves 30 x 30 cells for props.
            for (int c = 0; c < 32; ++c) text += r == 0 || c == 0 || r == 31 || c == 31 ? '#' : (r == 1 && c == 1 ? 's' : '.');
            text += '\n';
        }
        text += "legend:\nmark s: player_start\n";
        for (int p = 0; p < props; ++p) {
            // Integer division fills one cell with perCell props before moving to the next, going
            // along a row of 30 and then down. With perCell 1, prop 511 gets cell 511, which is
            // column 1 + 511 % 30 = 2 and row 1 + 511 / 30 = 18.
            const int cell = p / perCell;
            text += "prop crate" + std::to_string(p) + ": Box " + std::to_string(1 + cell % 30) + " " +
                    std::to_string(1 + cell / 30) + "\n";
        }
        return text;
    };
    const struct {
        const char* name;
        int props, perCell;
        std::string where; // "" when the plan loads
        const char* what;
    } rows[] = {
        {"AtTheLimitInAll", kMaxPlanProps, 1, "", ""},
        {"AtTheLimitInACell", kMaxPropsPerCell * 3, kMaxPropsPerCell, "", ""},
        {"OnePastTheLimitInAll", kMaxPlanProps + 1, 1, ":" + std::to_string(36 + kMaxPlanProps) + ":6: ",
         "is one too many: a plan holds at most 512 props"},
        {"OnePastTheLimitInACell", kMaxPropsPerCell + 1, kMaxPropsPerCell + 1, ":" + std::to_string(36 + kMaxPropsPerCell) + ":18: ",
         "cell 1 1 already holds 8 props (lines 36 to 43); at most 8 stand in one cell"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = Write(std::string(r.name) + ".plan", plan(r.props, r.perCell));
        LevelPlan out;
        std::string error;
        const bool ok = LoadLevelPlan(path, out, error);
        // An empty `where` marks a row that must load. It is checked for its full number of props,
        // so silently dropping some would fail, and then skips the refusal checks.
        if (r.where.empty()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(out.props.size(), size_t(r.props));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind(path + r.where, 0), 0u) << error;
        EXPECT_NE(error.find(r.what), std::string::npos) << error;
    }
}

TEST_F(LevelPlanErrorsTest, CommentsBlankLinesAndWindowsLineEndsAreAccepted) {
    // The comment and the blank line inside the grid must not count as rows, nor the spaces before
    // "; row 0" as columns. That is why 3 rows and 5 columns are expected below.
    std::string path = Write("ok.plan",
                             "; a comment\r\n\r\nname: Test ; trailing comment\r\ngrid:\r\n; inside the grid\r\n"
                             "#####   ; row 0\r\n\r\n#.s.#\r\n#####\r\nlegend:\r\nmark s: player_start facing -90\r\n");
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(LoadLevelPlan(path, plan, error)) << error;
    // The carriage return, the trailing comment and the space before it are all gone from the
    // name.
    EXPECT_EQ(plan.name, "Test");
    EXPECT_EQ(plan.rows, 3);
    EXPECT_EQ(plan.columns, 5);
    // Has to be an ASSERT, because the next check dereferences the marker.
    ASSERT_NE(plan.FindMarker("player_start"), nullptr);
    // Facing is stored as a positive turn: -90 + 360 = 270.
    EXPECT_FLOAT_EQ(plan.FindMarker("player_start")->yaw, 270.f);
    EXPECT_EQ(plan.source, path);
}

} // namespace
} // namespace dr::test

namespace dr::test {
namespace {

// Cut short or with bytes changed, the shipped plan either loads or is refused with a message
// that names it; it never crashes or hangs (run under the sanitizers to see memory faults).
TEST(LevelPlanMangledTest, EveryCutAndChangedByteLoadsOrExplains) {
    // Binary mode keeps the file's bytes as they are, so the cuts and changes work on its real
    // content.
    std::ifstream in(Level1Path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // An unreadable file would give empty text. The cut loop would then test nothing, and the `%
    // variant.size()` below would divide by zero.
    ASSERT_FALSE(text.empty());
    // A variant that still parses is accepted as it is; only a refusal has more to prove. The
    // ASSERT inside leaves just this lambda, so the loops go on to the next variant after a
    // failure.
    auto check = [](const std::string& variant) {
        LevelPlan plan;
        std::string error;
        if (!ParseLevelPlan(variant, "mangled.plan", plan, error)) {
            ASSERT_EQ(error.rfind("mangled.plan", 0), 0u) << error;
            EXPECT_TRUE(plan.cells.empty());
        }
    };
    // Cuts after 0, 7, 14 and so on bytes, starting with an empty plan. The step keeps the number
    // of parses down and still lands at varied places within lines.
    for (size_t cut = 0; cut < text.size(); cut += 7) check(text.substr(0, cut));
    // A list of single characters, not a string literal, so there is no hidden terminator and
    // sizeof gives exactly the 14 choices. The '\0' is one of them, which std::string can hold in
    // the middle of the text.
    const char replacements[] = {'#', '.', ',', ' ', 'K', 'z', ':', ';', '\n', '\0', '\t', '-', '9', '\xff'};
    // A fixed start value gives the same 3000 variants on every run for the same plan file, so a
    // failure can be repeated.
    uint32_t x = 7;
    for (int i = 0; i < 3000; ++i) {
        std::string variant = text;
        // Changes one, two or three bytes in turn. Two changes may hit the same place, or write
        // the byte already there.
        for (int k = 0; k < 1 + i % 3; ++k) {
            // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on; a
            // signed type would overflow with undefined behaviour.
            x = x * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat in short cycles, so both picks shift them
            // away. The first x is 7 * 1664525 + 1013904223 = 1025555898; shifted right by 4 that
            // is 64097243, whose remainder by 14 is 7, so the first change writes ';'.
            variant[(x >> 8) % variant.size()] = replacements[(x >> 4) % sizeof replacements];
        }
        check(variant);
    }
}

} // namespace
} // namespace dr::test
