// The level's navigation mesh comes from the engine's cache folder when the level has not
// changed; anything else in the cache file (other input, another version, damage) is ignored
// and rebuilt, and a folder that cannot be written never stops the level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

class NavCache : public ::testing::Test {
protected:
    TempFolder m_folder{"darkroom-navcache"};
    fs::path dir = m_folder / "cache"; // made by the engine when it first writes
    void SetUp() override { Log::ClearHistory(); }

    // Opens the shipped level in a fresh engine caching in `cacheDir`; true when its mesh was
    // read from the cache. The mesh must be there either way.
    bool OpenLevel(const std::string& cacheDir, const char* plan = "levels/level1.plan",
                   std::shared_ptr<LevelPlan> given = nullptr) {
        EngineConfig config;
        config.cacheDir = cacheDir;
        Engine engine(config);
        engine.Scenes().RegisterBuilder("Level", [plan, given](Scene& s, std::string&) {
            auto* g = s.CreateObject("Level")->AddComponent<LevelGeometry>();
            if (given) g->plan.plan = given;
            else g->plan = plan;
            return true;
        });
        EXPECT_TRUE(engine.Scenes().OpenNow("Level"));
        const NavSystem& nav = engine.ActiveScene()->System<NavSystem>();
        EXPECT_TRUE(nav.IsBuilt()) << "the level has its navigation mesh";
        return nav.Mesh().LoadedFromCache();
    }
    std::vector<fs::path> CacheFiles() const {
        std::vector<fs::path> files;
        if (fs::is_directory(dir / "nav"))
            for (const auto& e : fs::directory_iterator(dir / "nav")) files.push_back(e.path());
        return files;
    }
};

TEST_F(NavCache, SecondLoadOfAnUnchangedLevelReadsTheCache) {
    EXPECT_FALSE(OpenLevel(dir.string())) << "nothing cached yet: built";
    ASSERT_EQ(CacheFiles().size(), 1u);
    EXPECT_TRUE(OpenLevel(dir.string()));
    EXPECT_EQ(CacheFiles().size(), 1u);
}

// Two source trees with different plans under one name (an edited copy, another checkout) each
// keep their own cache file instead of rebuilding over each other; only the newest few of a name
// are kept.
TEST_F(NavCache, PlansOfOneNameAndOtherContentEachKeepTheirOwnFile) {
    auto room = [](int width) {
        std::string text = "grid:\n" + std::string(size_t(width) + 2, '#') + "\n#s" + std::string(size_t(width) - 1, '.') +
                           "#\n#" + std::string(size_t(width), '.') + "#\n" + std::string(size_t(width) + 2, '#') +
                           "\nlegend:\nmark s: player_start\n";
        auto plan = std::make_shared<LevelPlan>();
        std::string error;
        EXPECT_TRUE(ParseLevelPlan(text, "levels/room.plan", *plan, error)) << error;
        return plan;
    };
    const auto a = room(4), b = room(6);
    EXPECT_FALSE(OpenLevel(dir.string(), "", a));
    EXPECT_FALSE(OpenLevel(dir.string(), "", b));
    EXPECT_TRUE(OpenLevel(dir.string(), "", a)) << "the first tree's file is still there";
    EXPECT_TRUE(OpenLevel(dir.string(), "", b));
    EXPECT_EQ(CacheFiles().size(), 2u);
    for (int width = 7; width < 12; ++width) OpenLevel(dir.string(), "", room(width));
    EXPECT_LE(CacheFiles().size(), LevelGeometry::kNavCacheFilesPerPlan + 1);
    EXPECT_TRUE(OpenLevel(dir.string(), "", room(11))) << "the newest is kept";
}

TEST_F(NavCache, WithoutACacheFolderNothingIsWritten) {
    EXPECT_FALSE(OpenLevel(""));
    EXPECT_FALSE(OpenLevel(""));
    EXPECT_FALSE(fs::exists(dir));
}

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// Header: magic (4), version (4), input hash (8), data hash (8), data size (4), then the data.
const Damage kDamage[] = {
    {"Truncated", [](const fs::path& p) { WriteAll(p, ReadAll(p).substr(0, ReadAll(p).size() / 2)); }},
    {"TrailingBytes", [](const fs::path& p) { WriteAll(p, ReadAll(p) + "more"); }},
    {"FlippedDataByte",
     [](const fs::path& p) {
         std::string b = ReadAll(p);
         b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a);
         WriteAll(p, b);
     }},
    {"OtherInputHash",
     [](const fs::path& p) {
         std::string b = ReadAll(p);
         b[8] = char(b[8] ^ 1);
         WriteAll(p, b);
     }},
    {"OtherVersion",
     [](const fs::path& p) {
         std::string b = ReadAll(p);
         b[4] = char(b[4] + 1);
         WriteAll(p, b);
     }},
    {"HugeStoredSize",
     [](const fs::path& p) {
         std::string b = ReadAll(p);
         b[28] = b[29] = char(0xff); // far more than the file holds
         WriteAll(p, b);
     }},
    {"ForeignFile", [](const fs::path& p) { WriteAll(p, "not a navigation mesh\n"); }},
    {"Empty", [](const fs::path& p) { WriteAll(p, ""); }},
};

class DamagedNavCache : public NavCache, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedNavCache, IsIgnoredRebuiltAndReplaced) {
    OpenLevel(dir.string());
    ASSERT_EQ(CacheFiles().size(), 1u);
    GetParam().apply(CacheFiles()[0]);
    EXPECT_FALSE(OpenLevel(dir.string())) << "the damaged file is not trusted";
    EXPECT_TRUE(OpenLevel(dir.string())) << "the rebuilt mesh was written back";
}

INSTANTIATE_TEST_SUITE_P(Level, DamagedNavCache, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavCache, AFolderThatCannotBeWrittenOnlyCostsTheRebuild) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "a file where the cache folder should be";
    EXPECT_FALSE(OpenLevel((dir / "file").string()));
    EXPECT_FALSE(OpenLevel((dir / "file").string()));
    EXPECT_TRUE(Log::Contains("could not write the cache")) << "the failed write is reported";
}

} // namespace
} // namespace dr::test
