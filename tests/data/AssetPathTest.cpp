// Names inside the assets folder resolve there and nowhere else.
#include "engine/level/LevelPlan.h"

#include <gtest/gtest.h>

#include "engine/data/Assets.h"
#include "tests/support/TempAssets.h"

#include <filesystem>

namespace dr {
namespace {

using test::TempFolder;

namespace fs = std::filesystem;

class AssetPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "assets" / "levels");
        fs::create_directories(m_dir / "secret");
        // The name "escape/x" is relative and holds no '..', so its text alone looks harmless. It
        // can be refused only by following this link to where it leads.
        fs::create_directory_symlink(m_dir / "secret", m_dir / "assets" / "escape");
        // This link's target is inside the root. The table expects "alias/level1.plan" to come
        // back as "levels/level1.plan", so the resolved path has the link replaced by its target.
        fs::create_directory_symlink(m_dir / "assets" / "levels", m_dir / "assets" / "alias");
        m_root = (m_dir / "assets").string();
    }
    TempFolder m_folder{"darkroom-asset-paths"};
    // This refers to the path held by m_folder, so m_folder must stay declared above it: members
    // are built in declaration order.
    const fs::path& m_dir = m_folder.Path();
    std::string m_root;
};

struct PathCase {
    const char* name;
    // A null here also picks the branch in the test: the name must then be refused, and reason
    // must be a part of the error.
    const char* expected; // relative to the root, or nullptr when refused
    const char* reason;
};

TEST_F(AssetPathTest, ResolvesInsideAndRefusesEscapes) {
    // SetUp creates no plan files, so the accepted rows show that ResolveIn does not ask for the
    // file to exist. "levels/.." would land on the root itself, yet it is refused for its '..'.
    const PathCase cases[] = {
        {"levels/level1.plan", "levels/level1.plan", ""},
        {"levels/./level1.plan", "levels/level1.plan", ""},
        {"levels//missing.plan", "levels/missing.plan", ""},
        {"alias/level1.plan", "levels/level1.plan", ""}, // a link that stays inside is fine
        {"", nullptr, "is empty"},
        {"/etc/passwd", nullptr, "is absolute"},
        {"../secret/x", nullptr, "climbs out with '..'"},
        {"levels/../../secret/x", nullptr, "climbs out with '..'"},
        {"levels/..", nullptr, "climbs out with '..'"},
        {"levels\\..\\x", nullptr, "backslash"},
        {"escape/x", nullptr, "leads outside the assets folder"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting text is a marker: after a refusal it must still be there, which shows that
        // the output is written on success alone.
        std::string resolved = "unchanged", error;
        bool ok = Assets::ResolveIn(m_root, c.name, resolved, error);
        if (c.expected) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(resolved, (fs::path(m_root) / c.expected).string());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(resolved, "unchanged");
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST_F(AssetPathTest, NameWithNulIsRefused) {
    std::string resolved, error;
    // The length is given because a view made from the bare literal would stop at the NUL and hold
    // just "levels/a", 8 characters instead of 10.
    EXPECT_FALSE(Assets::ResolveIn(m_root, std::string_view("levels/a\0b", 10), resolved, error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
}

TEST_F(AssetPathTest, ShippedLevelResolvesAndLoads) {
    std::string resolved, error;
    ASSERT_TRUE(Assets::ResolveIn(DR_ASSETS_DIR, "levels/level1.plan", resolved, error)) << error;
    LevelPlan plan;
    EXPECT_TRUE(LoadLevelPlan(resolved, plan, error)) << error;
}

TEST_F(AssetPathTest, OnlyANameThatPassedIsNotCheckedAgain) {
    // The verdict on a name is kept for the run once it passed; a refused name is checked
    // afresh each time, so it is refused again with its reason, and a file that was missing is
    // found once it is there.
    std::string full, error;
    // The second round is the one that matters: a refusal wrongly kept as a pass in the first
    // would show up here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Plan, "escape/x.plan", full, error, m_root));
        EXPECT_NE(error.find("leads outside"), std::string::npos) << error;
        EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Plan, "../secret/x.plan", full, error, m_root));
        EXPECT_NE(error.find("climbs out"), std::string::npos) << error;
        EXPECT_FALSE(Assets::ResolveIn(m_root, "escape/x", full, error));
        EXPECT_NE(error.find("leads outside"), std::string::npos) << error;
    }
    EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Plan, "levels/late.plan", full, error, m_root));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    // The write comes after the refusal on purpose, so the same name and root must now give a
    // different answer.
    m_folder.Write("assets/levels/late.plan", "x");
    full.clear();
    ASSERT_TRUE(Assets::ResolveAsset(AssetKind::Plan, "levels/late.plan", full, error, m_root)) << error;
    EXPECT_EQ(full, (fs::path(m_root) / "levels/late.plan").string());
    std::string again;
    ASSERT_TRUE(Assets::ResolveAsset(AssetKind::Plan, "levels/late.plan", again, error, m_root));
    EXPECT_EQ(again, full);
    // The same name in another folder is another name.
    std::string other;
    // The secret folder has no levels/late.plan. A verdict kept by name alone, without the root,
    // would wrongly pass here.
    EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Plan, "levels/late.plan", other, error, (m_dir / "secret").string()));
}

} // namespace
} // namespace dr
