#pragma once
// An engine with a temporary assets folder for clip files, switched in for one test.
#include <string>

#include "engine/anim/Clip.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

class ClipFixture : public EngineFixture {
protected:
    void SetUp() override { Clip::ClearCache(); }
    void TearDown() override { Clip::ClearCache(); }
    // Writes assets/clips/<name>.json and returns its asset path.
    std::string WriteClip(const std::string& name, const std::string& json) {
        const std::string path = "clips/" + name + ".json";
        m_assets.Write(path, json);
        return path;
    }

    TempAssets m_assets{"darkroom-anim"};
};

} // namespace dr::test
