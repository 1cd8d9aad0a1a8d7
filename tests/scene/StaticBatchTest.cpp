// Static batching: static renderers of one look on one layer draw in one call, and the picture
// is the one drawing each alone gives; batches follow their members when they change.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Object.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ModelRenderer.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// Largest difference of any channel of any pixel.
int MaxDifference(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

class StaticBatchTest : public ViewFixture {
protected:
    // A lit room seen from its south end: a 5 x 4 wall of grey cubes, two red ones, a see-through
    // one and a door that moves; all static but the door.
    void OpenRoom() {
        Open([&](Scene& s) {
            Camera* cam = AddCamera(s, Vec3(0.f, 1.5f, -4.f));
            Object* torch = s.CreateObject("Torch", &cam->GetObject());
            auto* light = torch->AddComponent<Light>();
            light->type = Light::Type::Spot;
            light->range = 30.f;
            light->spotAngle = 90.f;
            light->intensity = 2.f;
            for (int i = 0; i < 20; ++i) Add(s, "Grey" + std::to_string(i), Vec3(-2.f + float(i % 5), float(i / 5) * 0.9f + 0.3f, 4.f), Color(0.6f, 0.6f, 0.6f, 1.f), true);
            Add(s, "RedA", Vec3(-1.5f, 0.5f, 2.f), Color(0.9f, 0.1f, 0.1f, 1.f), true);
            Add(s, "RedB", Vec3(1.5f, 0.5f, 2.f), Color(0.9f, 0.1f, 0.1f, 1.f), true);
            Add(s, "Glass", Vec3(0.f, 2.5f, 2.f), Color(0.2f, 0.4f, 0.9f, 0.5f), true);
            Add(s, "Door", Vec3(0.f, 0.5f, 2.5f), Color(0.3f, 0.2f, 0.1f, 1.f), false);
        });
    }
    static Object* Add(Scene& s, const std::string& name, const Vec3& at, const Color& color, bool isStatic) {
        Object* o = s.CreateObject(name);
        o->SetPosition(at);
        o->SetLocalScale(Vec3(0.8f));
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = "cube";
        mr->color = color;
        mr->isStatic = isStatic;
        return o;
    }
    RenderSystem& Rendering() { return scene().System<RenderSystem>(); }
    // The frame drawn again as it stands, batched or not.
    Bitmap Draw(bool batched) {
        Rendering().SetStaticBatching(batched);
        Rendering().Draw(R());
        return R().ReadPixels();
    }
};

TEST_F(StaticBatchTest, OneCallPerLookAndTheSamePicture) {
    OpenRoom();
    Frames(2);
    const Bitmap alone = Draw(false);
    EXPECT_EQ(R().Stats().drawCalls, 24);
    const Bitmap batched = Draw(true);
    // Grey, red, and the see-through cube and the door alone.
    EXPECT_EQ(R().Stats().drawCalls, 4);
    EXPECT_LE(MaxDifference(alone, batched), 2);
    EXPECT_GT(MeanLuma(batched, 0, 0, s_width, s_height), 5.f) << "the room is lit";
}

TEST_F(StaticBatchTest, ABatchFollowsAMemberThatMovesOrHides) {
    OpenRoom();
    Frames(2);
    Object* red = scene().FindPath("RedA");
    red->SetPosition(Vec3(-1.5f, 1.8f, 2.f));
    Frames(1);
    EXPECT_LE(MaxDifference(Draw(false), Draw(true)), 2) << "moved";
    red->GetComponent<MeshRenderer>()->SetEnabled(false);
    Frames(1);
    EXPECT_LE(MaxDifference(Draw(false), Draw(true)), 2) << "hidden";
    red->GetComponent<MeshRenderer>()->color = Color(0.6f, 0.6f, 0.6f, 1.f);
    red->GetComponent<MeshRenderer>()->SetEnabled(true);
    Frames(1);
    const Bitmap alone = Draw(false), batched = Draw(true);
    EXPECT_LE(MaxDifference(alone, batched), 2) << "turned grey";
    EXPECT_EQ(R().Stats().drawCalls, 4) << "it joined the grey batch";
}

// Static models (furniture): each primitive of an unskinned model joins the batch of its look,
// so a room of the same crates costs a call per material; a copy that is not static draws alone.
TEST_F(StaticBatchTest, StaticModelsJoinABatchPerMaterial) {
    std::string error;
    std::shared_ptr<const Model> box = Model::Load("models/Box.glb", error);
    ASSERT_TRUE(box) << error;
    const int parts = int(box->primitives.size());
    ASSERT_GE(parts, 2) << "cardboard and tape";
    Open([&](Scene& s) {
        Camera* cam = AddCamera(s, Vec3(0.f, 1.2f, -3.f));
        auto* light = s.CreateObject("Torch", &cam->GetObject())->AddComponent<Light>();
        light->type = Light::Type::Spot;
        light->range = 30.f;
        light->spotAngle = 90.f;
        light->intensity = 2.f;
        for (int i = 0; i < 7; ++i) {
            Object* o = s.CreateObject("Crate" + std::to_string(i));
            o->SetPosition(Vec3(-1.8f + 0.6f * float(i), 0.2f * float(i % 3), 1.f));
            o->SetRotation(AngleAxis(20.f * float(i), kUp));
            auto* r = o->AddComponent<ModelRenderer>();
            r->model.path = "models/Box.glb";
            r->model.model = box;
            r->isStatic = i != 6;
        }
    });
    Frames(2);
    const Bitmap alone = Draw(false);
    EXPECT_EQ(R().Stats().drawCalls, 7 * parts);
    const Bitmap batched = Draw(true);
    EXPECT_EQ(R().Stats().drawCalls, parts + parts) << "one batch per material, and the crate that may move";
    EXPECT_LE(MaxDifference(alone, batched), 2);
    EXPECT_GT(MeanLuma(batched, 0, 0, s_width, s_height), 2.f) << "the crates are lit";
}

} // namespace
} // namespace dr::test
