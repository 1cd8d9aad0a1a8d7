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

// What the engine built: one line per object in scene order, with each component's fields that
// have a value form (references by the path of what they name).
std::vector<std::string> Describe(const Scene& scene) {
    std::vector<std::string> lines;
    auto num = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    auto value = [&](const FieldValue& v) -> std::string {
        if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
        if (auto* f = std::get_if<float>(&v)) return num(*f);
        if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
        if (auto* o = std::get_if<Ref<dr::Object>>(&v)) return o->Get() ? "@" + o->Get()->Path() : "@none";
        if (auto* c = std::get_if<Ref<Component>>(&v)) return c->Get() ? "@" + c->Get()->GetObject().Path() : "@none";
        if (auto* v2 = std::get_if<Vec2>(&v)) return num(v2->x) + "," + num(v2->y);
        if (auto* v3 = std::get_if<Vec3>(&v)) return num(v3->x) + "," + num(v3->y) + "," + num(v3->z);
        if (auto* v4 = std::get_if<Vec4>(&v)) return num(v4->x) + "," + num(v4->y) + "," + num(v4->z) + "," + num(v4->w);
        if (auto* q = std::get_if<Quat>(&v)) return num(q->x) + "," + num(q->y) + "," + num(q->z) + "," + num(q->w);
        return "-";
    };
    std::function<void(const dr::Object&)> walk = [&](const dr::Object& o) {
        std::string line = o.Path() + " tag=" + o.Tag() + " layer=" + std::to_string(o.Layer()) +
                           " active=" + std::to_string(o.ActiveSelf()) + " pos=";
        for (int i = 0; i < 3; ++i) line += num(o.LocalPosition()[i]) + ",";
        line += " rot=";
        for (int i = 0; i < 4; ++i) line += num(o.LocalRotation()[i]) + ",";
        line += " scale=";
        for (int i = 0; i < 3; ++i) line += num(o.LocalScale()[i]) + ",";
        lines.push_back(line);
        for (const auto& c : o.Components()) {
            std::string fields = "  " + c->Class()->name + (c->Enabled() ? "" : "(off)");
            for (const ClassInfo* cls = c->Class(); cls; cls = cls->base)
                for (const FieldInfo& f : cls->fields) {
                    FieldValue v;
                    if (GetField(*c, f.name, v)) fields += " " + f.name + "=" + value(v);
                }
            lines.push_back(fields);
        }
        for (const auto& child : o.Children()) walk(*child);
    };
    for (const auto& r : scene.Roots()) walk(*r);
    return lines;
}

class ShippedScenesExpanded : public EngineFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedScenesExpanded, BuildTheSameSceneAsTheirFlatExpansion) {
    const std::string name = GetParam();
    ASSERT_TRUE(engine.Scenes().OpenNow(name)) << testing::PrintToString(Log::History());
    const std::vector<std::string> fromSource = Describe(scene());
    const std::string flat = Flattener(scene()).Scene(ReadSceneAsset("scenes/" + name + ".json")).dump();

    engine.Scenes().RegisterBuilder("Flat", [flat](dr::Scene& s, std::string& error) { return LoadSceneText(s, flat, "flat.json", error); });
    ASSERT_TRUE(engine.Scenes().OpenNow("Flat")) << testing::PrintToString(Log::History());
    const std::vector<std::string> fromFlat = Describe(scene());
    ASSERT_EQ(fromFlat.size(), fromSource.size());
    int shown = 0;
    for (size_t i = 0; i < fromSource.size() && shown < 20; ++i)
        if (fromFlat[i] != fromSource[i]) {
            ADD_FAILURE() << "line " << i << "\n  source: " << fromSource[i] << "\n  flat:   " << fromFlat[i];
            ++shown;
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedScenesExpanded, ::testing::Values("Level1", "Level1Night", "MainMenu", "Start"));

} // namespace
} // namespace dr::test
