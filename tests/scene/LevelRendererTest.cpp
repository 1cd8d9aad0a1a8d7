// The first level as the player sees it: the flashlight lights the wall ahead while the rest of
// the corridor stays dark. The picture is the player camera's own image (before the user
// interface, so intro fades and tips do not hide it); it is also written to the test temp folder
// as level1_view.png for a look.
#include <gtest/gtest.h>

#include "engine/data/Assets.h"

#include <algorithm>
#include <string>

#include "engine/level/LevelPlan.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// Keeps a copy of its camera's image each frame.
class CameraGrab : public Component {
public:
    Bitmap image;
    void OnAfterRender(RenderImage& source, RenderImage&) override { image = source.Read(); }
};

class Level1View : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(640, 360); }
};

TEST_F(Level1View, FlashlitWallIsVisiblyBrighterThanTheDarkCorridor) {
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    Frames(2); // level geometry may be built in the first frames
    Camera* cam = Camera::Main(scene());
    if (!cam) GTEST_SKIP() << "Level1 has no live Camera yet (the player's camera object needs one)";
    bool geometry = false;
    for (MeshRenderer* mr : scene().FindAll<MeshRenderer>()) geometry = geometry || mr->meshData;
    if (!geometry) GTEST_SKIP() << "Level1 has no level geometry yet";
    bool flashlight = false;
    for (Light* l : scene().FindAll<Light>())
        flashlight = flashlight || (l->type == Light::Type::Spot && l->GetObject().IsChildOf(&cam->GetObject())) ||
                     &l->GetObject() == &cam->GetObject();
    ASSERT_TRUE(flashlight) << "the player's camera has no spot Light (the flashlight) on it or under it";

    auto* grab = cam->GetObject().AddComponent<CameraGrab>();
    Frames(2);
    const Bitmap& img = grab->image;
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);
    grab->image.WritePng(::testing::TempDir() + "level1_view.png");

    // From the start the player faces north across the lobby: its north wall is in the beam on
    // both sides of the doorway, and through the doorway the corridor lies beyond the beam's reach.
    const float wallLeft = MeanLuma(img, 220, 155, 290, 200), wallRight = MeanLuma(img, 350, 155, 420, 200);
    const float corridor = MeanLuma(img, 308, 155, 332, 200);
    EXPECT_GT(std::min(wallLeft, wallRight), 3.f * corridor + 8.f) << "wall " << wallLeft << " / " << wallRight
                                                                   << ", corridor " << corridor;
}

// The same check on the first level's plan turned into meshes here, from a fixed spot: in the
// long east-west corridor, looking east at its end wall 7 units away.
TEST_F(Level1View, PlanCorridorEndWallIsFlashlitAndTheSidesStayDark) {
    LevelPlan plan;
    std::string path, error;
    ASSERT_TRUE(Assets::ResolveIn(DR_ASSETS_DIR, "levels/level1.plan", path, error)) << error;
    ASSERT_TRUE(LoadLevelPlan(path, plan, error)) << error;
    const LevelRoom* corridor = plan.FindRoom("corridor");
    ASSERT_NE(corridor, nullptr);
    CameraGrab* grab = nullptr;
    Open([&](Scene& s) {
        Object* level = s.CreateObject("Level");
        for (const LevelMesh* m : {&plan.floor, &plan.walls, &plan.ceiling}) {
            auto data = std::make_shared<MeshData>();
            data->positions = m->positions;
            data->normals = m->normals;
            data->uvs = m->uvs;
            data->indices = m->indices;
            auto* mr = s.CreateObject("Part", level)->AddComponent<MeshRenderer>();
            mr->meshData = data;
            mr->color = Color(0.75f, 0.72f, 0.68f, 1.f);
        }
        Object* player = s.CreateObject("Player");
        const Vec3 eye(corridor->boundsMax.x - 7.f, plan.floorY + 1.6f, corridor->Centre().z);
        player->SetLocalPosition(eye);
        player->SetLocalEulerAngles(Vec3(0, 90, 0)); // east
        player->AddComponent<Camera>();
        grab = player->AddComponent<CameraGrab>();
        Object* torch = s.CreateObject("Flashlight", player);
        torch->SetLocalPosition(Vec3(0.2f, -0.2f, 0.f));
        auto* light = torch->AddComponent<Light>();
        light->spotAngle = 50.f;
        light->range = 14.f;
        light->intensity = 1.8f;
    });
    Frames(1);
    const Bitmap& img = grab->image;
    ASSERT_EQ(img.width, 640);
    img.WritePng(::testing::TempDir() + "level1_plan_view.png");
    const float beam = MeanLuma(img, 290, 160, 350, 200);
    const float left = MeanLuma(img, 0, 150, 30, 210), right = MeanLuma(img, 610, 150, 640, 210);
    EXPECT_GT(beam, 40.f) << "left " << left << ", right " << right;
    EXPECT_GT(beam, 3.f * std::max(left, right) + 10.f) << "left " << left << ", right " << right;
}

} // namespace
} // namespace dr::test
