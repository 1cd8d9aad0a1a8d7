// `cmake --install` makes a runnable game: the program finds its assets beside itself once the
// folder built into it is gone, and says so plainly (exit 2) when there are none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"

namespace {

namespace fs = std::filesystem;
using namespace dr::test;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempFolder>("darkroom-install");
        s_base = s_folder->Path();
        s_prefix = s_base / "prefix";
        s_install = RunCommand(std::string("'") + DR_CMAKE_COMMAND + "' --install '" + DR_BUILD_DIR + "' --prefix " +
                        Quote(s_prefix));
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // A copy of the installed program whose built-in assets folder names nothing, as if the
    // build tree were gone: the same number of bytes, so the program is otherwise unchanged.
    static int UnbuiltCopy(const fs::path& to) {
        std::ifstream in(s_prefix / "bin/darkroom", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string builtIn = DR_ASSETS_DIR;
        // Same length whatever the build folder's path: a longer string would shift the program.
        const std::string gone = ("/nonexistent-assets-" + std::string(builtIn.size(), '/')).substr(0, builtIn.size());
        int replaced = 0;
        for (size_t at = bytes.find(builtIn); at != std::string::npos; at = bytes.find(builtIn, at + 1), ++replaced)
            bytes.replace(at, builtIn.size(), gone);
        fs::create_directories(to.parent_path());
        std::ofstream(to, std::ios::binary) << bytes;
        fs::permissions(to, fs::perms::owner_all);
        return replaced;
    }

    static Output Play(const fs::path& program, const std::string& env = "env -u DARKROOM_ASSETS") {
        return RunCommand(env + " " + Quote(program) + " --headless --frames 20 --summary --prefs " +
                   Quote(s_base / "prefs.db"));
    }

    static inline std::unique_ptr<TempFolder> s_folder; // removed at the end
    static inline fs::path s_base;
    static inline fs::path s_prefix; // the installed game, as installed
    static inline Output s_install;
};

TEST_F(InstallTest, InstallsTheProgramAndItsAssetsOnly) {
    ASSERT_EQ(s_install.status, 0) << s_install.out;
    EXPECT_TRUE(fs::is_regular_file(s_prefix / "bin/darkroom"));
    EXPECT_TRUE(fs::is_regular_file(s_prefix / "share/darkroom/assets/scenes/Start.json"));
    EXPECT_TRUE(fs::is_regular_file(s_prefix / "share/darkroom/assets/shaders/lit.frag"));
    std::vector<std::string> top, bin;
    for (const auto& e : fs::directory_iterator(s_prefix)) top.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(s_prefix / "bin")) bin.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"bin", "share"}));
    EXPECT_EQ(bin, std::vector<std::string>{"darkroom"}) << "no test programs";
}

TEST_F(InstallTest, InstalledProgramRunsTheMenu) {
    ASSERT_EQ(s_install.status, 0) << s_install.out;
    Output r = Play(s_prefix / "bin/darkroom");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LastJsonLine(r.out)["scene"], "MainMenu");
}

// Where the assets are when the folder built into the program is gone.
struct Layout {
    const char* name;
    const char* program; // where the program is copied, relative to a folder of the layout's own
    const char* assets;  // where the installed assets are copied there; "" none
    int status;
    const char* output; // part of the output
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class InstallLayouts : public InstallTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(InstallLayouts, FindAssetsBesideTheProgramOrSaySo) {
    ASSERT_EQ(s_install.status, 0) << s_install.out;
    const Layout& l = GetParam();
    const fs::path root = s_base / l.name;
    const fs::path program = root / l.program;
    ASSERT_GE(UnbuiltCopy(program), 1) << "the built-in assets folder is in the program";
    if (*l.assets) {
        fs::create_directories((root / l.assets).parent_path());
        fs::copy(s_prefix / "share/darkroom/assets", root / l.assets, fs::copy_options::recursive);
    }
    Output r = Play(program);
    EXPECT_EQ(r.status, l.status) << r.out;
    EXPECT_NE(r.out.find(l.output), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallLayouts,
    ::testing::Values(Layout{"Installed", "bin/darkroom", "share/darkroom/assets", 0, "\"scene\":\"MainMenu\""},
                      Layout{"Beside", "game/darkroom", "game/assets", 0, "\"scene\":\"MainMenu\""},
                      Layout{"None", "bin/darkroom", "", 2, "darkroom: no assets folder found"},
                      Layout{"Elsewhere", "bin/darkroom", "assets-elsewhere", 2, "/bin/assets"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallTest, AssetsOverrideIsKeptOrRefusedNeverReplaced) {
    ASSERT_EQ(s_install.status, 0) << s_install.out;
    const fs::path program = s_base / "override/bin/darkroom";
    ASSERT_GE(UnbuiltCopy(program), 1);
    fs::create_directories(s_base / "override/empty");
    Output r = Play(program, "DARKROOM_ASSETS=" + Quote(s_base / "override/empty"));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("DARKROOM_ASSETS is '" + (s_base / "override/empty").string() + "', which holds no assets"),
              std::string::npos)
        << r.out;
    r = Play(program, "DARKROOM_ASSETS=" + Quote(s_prefix / "share/darkroom/assets"));
    EXPECT_EQ(r.status, 0) << r.out;
}

} // namespace
