// What a scene name leads to when it is no scene file: missing, a folder, a pipe, or a link out of
// the assets folder. Each is said as what it is, at once and without blocking, and the open scene
// stays; a pipe or device among a scene's bases or templates is refused the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// Puts one entry at scenes/X.json in a temporary assets folder for each table row, in the form the
// row's Make value selects, and asks the engine for scene X. A row with an expected text must fail
// twice, through OpenNow with that text in the log and through LoadSceneAsync with it in the
// operation's error. The scene Keep is opened first, so that a refusal has something to leave in
// place. The one row with an empty text must open, and its test ends there.
enum class Make { Missing, Folder, Fifo, LinkOutside, LinkInside, FifoBase, FifoTemplate, DeviceBase };


struct KindCase {
    const char* name;
    Make make;
    const char* expected; // a part of the one message; "" when the scene opens
};

// googletest finds this by argument lookup and uses it to show a row in its output; without it the
// struct would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class SceneFileKinds : public EngineFixture, public ::testing::WithParamInterface<KindCase> {
protected:
    TempAssets assets{"darkroom-scene-kinds"};
    // Holds a real, well-formed scene for LinkOutside to point at, so that row can fail only
    // because of where the link leads.
    TempFolder elsewhere{"darkroom-elsewhere"};
};

TEST_P(SceneFileKinds, AreNamedForWhatTheyAre) {
    const KindCase& c = GetParam();
    const std::string scene = (assets / "scenes/X.json").string();
    // Written before the switch for each row: it is the target of LinkInside, and after it the
    // scenes folder exists, which mkfifo and symlink need because neither creates parent folders.
    assets.Write("scenes/Real.json", R"({"objects": [ {"name": "Real"} ]})");
    const std::string real = (assets / "scenes/Real.json").string();
    const std::string outside = elsewhere.Write("X.json", R"({"objects": [ {"name": "Outside"} ]})").string();
    switch (c.make) {
    case Make::Missing: break;
    case Make::Folder: assets.MakeFolder("scenes/X.json"); break;
    // Nobody opens the other end, so a loader that opened this for plain reading before checking
    // its kind would wait forever.
    case Make::Fifo: ASSERT_EQ(mkfifo(scene.c_str(), 0600), 0); break;
    case Make::LinkOutside: ASSERT_EQ(symlink(outside.c_str(), scene.c_str()), 0); break;
    case Make::LinkInside: ASSERT_EQ(symlink(real.c_str(), scene.c_str()), 0); break;
    // X.json itself is an ordinary file here; the refusal has to come from reading what its base
    // names.
    case Make::FifoBase:
        ASSERT_EQ(mkfifo((assets / "scenes/Pipe.json").c_str(), 0600), 0);
        assets.Write("scenes/X.json", R"({"base": "scenes/Pipe.json"})");
        break;
    case Make::FifoTemplate:
        assets.MakeFolder("templates");
        ASSERT_EQ(mkfifo((assets / "templates/Pipe.json").c_str(), 0600), 0);
        assets.Write("scenes/X.json", R"({"objects": [ {"name": "P", "template": "templates/Pipe.json"} ]})");
        break;
    // /dev/zero never reaches an end, so reading it whole would not finish. The link leads out of
    // the assets folder, which is why the expected message is about the path and not the kind of
    // file.
    case Make::DeviceBase:
        ASSERT_EQ(symlink("/dev/zero", (assets / "scenes/Zero.json").c_str()), 0);
        assets.Write("scenes/X.json", R"({"base": "scenes/Zero.json"})");
        break;
    }
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    // Cleared after Keep has opened, so the count of one below covers the failed open alone.
    Log::ClearHistory();
    const bool opened = engine.Scenes().OpenNow("X");
    if (!*c.expected) {
        ASSERT_TRUE(opened) << testing::PrintToString(Log::History());
        // Real is the object in the link's target, so finding it shows that the link was followed.
        EXPECT_NE(engine.ActiveScene()->FindPath("Real"), nullptr);
        return;
    }
    EXPECT_FALSE(opened);
    const auto history = Log::History();
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    EXPECT_NE(history[0].find(c.expected), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "the open scene stays";

    // Loading over frames says the same.
    Log::ClearHistory();
    auto op = engine.Scenes().LoadSceneAsync("X");
    // Stops as soon as the operation settles and gives up after five frames; a load still pending
    // then leaves failed unset and the next check reports it.
    for (int i = 0; i < 5 && !op->failed && !op->isDone; ++i) engine.Frame(1.f / 60.f);
    EXPECT_TRUE(op->failed);
    EXPECT_NE(op->error.find(c.expected), std::string::npos) << op->error;
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneFileKinds,
    ::testing::Values(
        KindCase{"missing", Make::Missing, "Scenes: there is no scene named 'X' (looked for assets/scenes/X.json)"},
        KindCase{"folder", Make::Folder, "Scenes: the scene 'X' (assets/scenes/X.json) is a folder, not a file"},
        KindCase{"fifo", Make::Fifo,
                 "Scenes: the scene 'X' (assets/scenes/X.json) is not a regular file (a pipe, device or socket)"},
        KindCase{"link out of the assets folder", Make::LinkOutside,
                 "Scenes: the scene 'X' (assets/scenes/X.json) is not inside the assets folder: asset name "
                 "'scenes/X.json' leads outside the assets folder"},
        KindCase{"link inside the assets folder", Make::LinkInside, ""},
        KindCase{"fifo base", Make::FifoBase,
                 "scenes/X.json at /base: Assets: cannot read 'scenes/Pipe.json': it is not a regular file"},
        KindCase{"fifo template", Make::FifoTemplate,
                 "scenes/X.json at /objects/0/template: Assets: cannot read 'templates/Pipe.json': it is not a "
                 "regular file"},
        KindCase{"base linked to a device", Make::DeviceBase,
                 "scenes/X.json at /base: Assets: 'scenes/Zero.json' is not a path inside the assets folder"}),
    RowName());

} // namespace
} // namespace dr::test
