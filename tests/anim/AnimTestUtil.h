#pragma once
// A temporary assets folder for clip files, switched in for one test and restored after.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/anim/Clip.h"
#include "engine/data/Assets.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {

class ClipFixture : public EngineFixture {
protected:
    void SetUp() override {
        m_savedRoot = Assets::Root();
        m_dir = std::filesystem::temp_directory_path() /
                ("darkroom_anim_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "clips");
        Assets::SetRoot(m_dir.string());
        Clip::ClearCache();
    }
    void TearDown() override {
        Assets::SetRoot(m_savedRoot);
        Clip::ClearCache();
        std::filesystem::remove_all(m_dir);
    }
    // Writes assets/clips/<name>.json and returns its asset path.
    std::string WriteClip(const std::string& name, const std::string& json) {
        std::ofstream(m_dir / "clips" / (name + ".json")) << json;
        return "clips/" + name + ".json";
    }

    std::filesystem::path m_dir;
    std::string m_savedRoot;
};

} // namespace dr::test
