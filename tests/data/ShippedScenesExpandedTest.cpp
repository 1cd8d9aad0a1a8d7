// The shipped scenes, built by the loader from their templates, base scenes and overrides, against
// the same scenes written out flat by this test's own reading of those files: the engine must
// build the same object tree from both (paths, tags, layers, active flags, transforms, component
// classes and their enabled flags) with the same field values. Nothing is kept by hand: a change
// to a level changes both sides alike, while a fault in expanding templates, bases or overrides
// shows as a difference.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/data/Assets.h"
#include "tests/data/SceneFlattener.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class ShippedScenesExpanded : public EngineFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedScenesExpanded, BuildTheSameSceneAsTheirFlatExpansion) {
    const std::string name = GetParam();
    ASSERT_TRUE(engine.Scenes().OpenNow(name)) << testing::PrintToString(Log::History());
    const std::vector<std::string> fromSource = DescribeScene(scene(), DescribeFields::Yes);
    const std::string flat = Flattener(scene()).Scene(ReadSceneAsset("scenes/" + name + ".json")).dump();

    engine.Scenes().RegisterBuilder("Flat", [flat](dr::Scene& s, std::string& error) { return LoadSceneText(s, flat, "flat.json", error); });
    ASSERT_TRUE(engine.Scenes().OpenNow("Flat")) << testing::PrintToString(Log::History());
    const std::vector<std::string> fromFlat = DescribeScene(scene(), DescribeFields::Yes);
    ASSERT_EQ(fromFlat.size(), fromSource.size());
    int shown = 0;
    for (size_t i = 0; i < fromSource.size() && shown < 20; ++i)
        if (fromFlat[i] != fromSource[i]) {
            ADD_FAILURE() << "line " << i << "\n  source: " << fromSource[i] << "\n  flat:   " << fromFlat[i];
            ++shown;
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedScenesExpanded, ::testing::Values("Level1", "Level1Night", "Ward", "MainMenu", "Start"));

} // namespace
} // namespace dr::test
