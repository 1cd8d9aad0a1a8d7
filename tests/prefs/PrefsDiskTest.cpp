// The preference store on a full disk: an I/O error is no damage. The file stays where it is,
// what it holds is used for the run, the player is told that nothing is saved, and the next
// start with room finds everything. A write that cannot be committed keeps the old value and
// says so until a later write works again.
#include "engine/prefs/Prefs.h"

#include "tests/prefs/PrefsTestUtil.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// Names in the folder other than the store's own files and the filler.
std::vector<std::string> Strangers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n != "prefs.db" && n != "prefs.db-wal" && n != "prefs.db-shm" && n != "filler") names.push_back(n);
    }
    return names;
}

// A store of settings and progress as a player's would be.
void WriteProgress(const std::string& db) {
    Prefs prefs(db);
    prefs.SetInt("XP", 600);
    prefs.SetInt("Level1NightLockState", 1);
    prefs.SetFloat("Volume", 0.25f);
}

struct StartState {
    const char* name;
    size_t freeBytes;      // left on the disk when the game starts
    bool lastChangeInLog;  // the last run was killed: its last write is still in the -wal log
    bool noIndexYet;       // no -shm beside the file: reading it needs room that is not there
};

void PrintTo(const StartState& c, std::ostream* os) { *os << c.name; }

class PrefsFullDiskAtStart : public ::testing::TestWithParam<StartState> {};

// With 0 to 8 KB free SQLite cannot even make the log's index (-shm) to read the file.
TEST_P(PrefsFullDiskAtStart, KeepsTheFileUsesItsProgressAndFindsItAllWhenThereIsRoom) {
    const StartState c = GetParam();
    SmallDiskRun run = OnSmallDisk(size_t(1) << 20, [&](const fs::path& folder) {
        Faults f;
        const std::string db = (folder / "prefs.db").string();
        WriteProgress(db);
        if (c.lastChangeInLog) {
            pid_t pid = fork();
            if (pid == 0) {
                Prefs prefs(db);
                prefs.SetInt("XP", 900);
                raise(SIGKILL); // no checkpoint at close: the change stays in the log
            }
            int status = 0;
            waitpid(pid, &status, 0);
            f.Expect(fs::file_size(db + "-wal") > 0, "the killed run left no log");
        }
        const int32_t xp = c.lastChangeInLog ? 900 : 600;
        const std::string before = ReadBytes(db);
        const std::string filler = FillLeaving(folder, c.freeBytes);
        f.Expect(!filler.empty(), "could not fill the disk");
        Log::ClearHistory();
        bool inMemory = false;
        {
            Prefs prefs(db);
            inMemory = !prefs.IsPersistent();
            f.Expect(inMemory || !c.noIndexYet, "the store claims to save on a full disk");
            f.Expect(prefs.GetInt("XP") == xp, "XP " + std::to_string(prefs.GetInt("XP")) + " instead of " + std::to_string(xp));
            f.Expect(prefs.GetInt("Level1NightLockState") == 1, "the bought level is locked again");
            f.Expect(prefs.GetFloat("Volume") == 0.25f, "the volume is lost");
            if (inMemory) {
                f.Expect(!prefs.SaveProblem().empty(), "nothing tells the player that progress is not saved");
                f.Expect(prefs.SetInt("XP", 1), "a write in memory failed");
                f.Expect(Log::Contains("without saving"), "the log does not say that the game runs without saving");
            } else {
                // The log's index was there already: the file opens, and its first write fails.
                f.Expect(!prefs.SetInt("XP", 1), "a write on a full disk reported success");
                f.Expect(!prefs.SaveProblem().empty(), "nothing tells the player that the write was not saved");
            }
            f.Expect(!Log::Contains("moved it to"), "the log says the store was moved");
        }
        f.Expect(Strangers(folder).empty(), "the store was moved aside: " + testing::PrintToString(Strangers(folder)));
        if (inMemory) f.Expect(ReadBytes(db) == before, "the file was changed");
        fs::remove(filler);
        Log::ClearHistory();
        Prefs later(db);
        f.Expect(later.IsPersistent(), "with room again the store does not save");
        f.Expect(later.GetInt("XP") == xp, "with room again XP is " + std::to_string(later.GetInt("XP")));
        f.Expect(later.GetInt("Level1NightLockState") == 1, "with room again the bought level is locked");
        f.Expect(later.SaveProblem().empty(), "with room again the player is still told nothing is saved");
        f.Expect(later.SetInt("XP", xp + 1) && Prefs(db).GetInt("XP") == xp + 1, "with room again a write is not kept");
        return f.Text();
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "no small disk on this machine: " << run.skipped;
    EXPECT_EQ(run.failure, "");
}

INSTANTIATE_TEST_SUITE_P(States, PrefsFullDiskAtStart,
                         ::testing::Values(StartState{"NoRoomAtAll", 0, false, true},
                                           StartState{"FourKilobytes", 4096, false, true},
                                           StartState{"EightKilobytes", 8192, false, true},
                                           StartState{"NoRoomAndTheLastChangeInTheLog", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Room to open the file (its -shm index) but not to log a change: each write fails, says so and
// keeps the old value; the group of a purchase keeps none of it; with room again all is well.
TEST(PrefsFullDiskLater, AWriteThatCannotBeSavedKeepsTheOldValueAndSaysSo) {
    SmallDiskRun run = OnSmallDisk(size_t(1) << 20, [&](const fs::path& folder) {
        Faults f;
        const std::string db = (folder / "prefs.db").string();
        WriteProgress(db);
        Prefs prefs(db);
        f.Expect(prefs.IsPersistent() && prefs.SaveProblem().empty(), "the store did not open with room");
        const std::string filler = FillLeaving(folder, 0);
        f.Expect(!prefs.SetInt("XP", 700), "a write on a full disk reported success");
        f.Expect(prefs.GetInt("XP") == 600, "the failed write changed XP");
        const std::string problem = prefs.SaveProblem();
        f.Expect(problem.find("full") != std::string::npos, "the reason is not a full disk: '" + problem + "'");
        {
            Prefs::Transaction purchase(prefs);
            prefs.SetInt("Enemy1LockState", 1);
            prefs.SetInt("XP", 300);
            f.Expect(!purchase.Commit(), "a purchase on a full disk reported success");
        }
        f.Expect(!prefs.HasKey("Enemy1LockState") && prefs.GetInt("XP") == 600, "half a purchase was kept");
        f.Expect(prefs.IsPersistent(), "the store left its file");
        fs::remove(filler);
        f.Expect(prefs.SetInt("XP", 800), "with room again a write fails");
        f.Expect(prefs.SaveProblem().empty(), "with room again the player is still told of a failure");
        f.Expect(Prefs(db).GetInt("XP") == 800, "the write with room again is not in the file");
        f.Expect(Strangers(folder).empty(), "something was moved aside");
        return f.Text();
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "no small disk on this machine: " << run.skipped;
    EXPECT_EQ(run.failure, "");
}

} // namespace
} // namespace dr::test
