// The Camera component's maths: which camera is the main one, rays through screen points. Plain
// headless engine, no GL.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Camera.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// Checks the camera component against small scenes, some written as JSON text and some built in
// code. Table cases and one step-by-step scene compare the path of the object that Camera::Main
// picks with the expected one, so the choice rests on tag, active state, enabled flag and scene
// order. Another test loads camera fields and reads them back through View(). The ray tests turn a
// pixel into a ray and project points on it back, so ScreenPointToRay and WorldToScreenPoint have
// to agree, both for a full-screen viewport and for half of one.
struct MainCase {
    const char* name;
    const char* json;
    const char* expected; // path of the main camera's object, "" for none
};
// GoogleTest finds this overload by the argument's type and prints the case name when a test
// fails, instead of the struct's raw bytes.
void PrintTo(const MainCase& c, std::ostream* os) { *os << c.name; }

class MainCameraTest : public EngineFixture, public ::testing::WithParamInterface<MainCase> {};

TEST_P(MainCameraTest, PicksTheTaggedLiveCameraElseTheFirstLive) {
    Scene& s = OpenJson(GetParam().json);
    Camera* main = Camera::Main(s);
    // An empty path stands for a null result. Wrapping the literal in std::string compares text,
    // where a bare pointer comparison would not.
    if (std::string(GetParam().expected).empty()) EXPECT_EQ(main, nullptr);
    else {
        // ASSERT leaves the test here on null, so the next line can dereference the pointer.
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->GetObject().Path(), GetParam().expected);
    }
}

// Each scene differs from its neighbours in one rule. In DisabledTaggedIsSkipped and
// InactiveObjectIsSkipped the tagged camera comes first, so B can win only if a camera that is not
// live loses its tag's priority as well as its place. FirstOfTwoTaggedInSceneOrder expects A/Eye
// before B, which makes the order depth-first: a nested child precedes its parent's next sibling.
INSTANTIATE_TEST_SUITE_P(
    Table, MainCameraTest,
    ::testing::Values(
        MainCase{"TaggedWins", R"({ "objects": [
            { "name": "A", "components": [ { "class": "Camera" } ] },
            { "name": "B", "children": [ { "name": "Eye", "tag": "MainCamera", "components": [ { "class": "Camera" } ] } ] } ] })",
                 "B/Eye"},
        MainCase{"FirstWhenNoneTagged", R"({ "objects": [
            { "name": "A", "components": [ { "class": "Camera" } ] },
            { "name": "B", "components": [ { "class": "Camera" } ] } ] })",
                 "A"},
        MainCase{"DisabledTaggedIsSkipped", R"({ "objects": [
            { "name": "A", "tag": "MainCamera", "components": [ { "class": "Camera", "enabled": false } ] },
            { "name": "B", "components": [ { "class": "Camera" } ] } ] })",
                 "B"},
        MainCase{"InactiveObjectIsSkipped", R"({ "objects": [
            { "name": "A", "tag": "MainCamera", "active": false, "components": [ { "class": "Camera" } ] },
            { "name": "B", "components": [ { "class": "Camera" } ] } ] })",
                 "B"},
        MainCase{"ParentBeforeItsChild", R"({ "objects": [
            { "name": "A", "children": [ { "name": "Eye", "components": [ { "class": "Camera" } ] } ],
              "components": [ { "class": "Camera" } ] } ] })",
                 "A"},
        MainCase{"FirstOfTwoTaggedInSceneOrder", R"({ "objects": [
            { "name": "A", "children": [ { "name": "X" }, { "name": "Eye", "tag": "MainCamera", "components": [ { "class": "Camera" } ] } ] },
            { "name": "B", "tag": "MainCamera", "components": [ { "class": "Camera" } ] } ] })",
                 "A/Eye"},
        MainCase{"InactiveParentHidesATaggedChild", R"({ "objects": [
            { "name": "A", "active": false, "children": [ { "name": "Eye", "tag": "MainCamera", "components": [ { "class": "Camera" } ] } ] },
            { "name": "B", "components": [ { "class": "Camera" } ] } ] })",
                 "B"},
        MainCase{"NoCamera", R"({ "objects": [ { "name": "A" } ] })", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class CameraTest : public EngineFixture {};

TEST_F(CameraTest, MainCameraFollowsTheSceneAsItChanges) {
    // Cameras made, reordered, untagged and destroyed at run time: the scene order of now counts,
    // not the order the cameras were made in.
    Scene& s = OpenJson(R"({ "objects": [ { "name": "B", "components": [ { "class": "Camera" } ] } ] })");
    // Asks Camera::Main afresh on every call, so each expectation sees the scene as it stands
    // after the step before it.
    auto mainPath = [&] {
        const Camera* c = Camera::Main(s);
        return c ? c->GetObject().Path() : std::string("none");
    };
    EXPECT_EQ(mainPath(), "B");
    Object* late = s.CreateObject("Late");
    late->AddComponent<Camera>();
    EXPECT_EQ(mainPath(), "B") << "made later, and later in the scene";
    late->SetAsFirstSibling();
    EXPECT_EQ(mainPath(), "Late") << "moved first";
    s.FindPath("B")->SetTag("MainCamera");
    EXPECT_EQ(mainPath(), "B") << "the tag wins";
    // B keeps its tag while inactive, so the untagged Late wins as the first live camera.
    s.FindPath("B")->SetActive(false);
    EXPECT_EQ(mainPath(), "Late");
    // Late's pointer must not be used after this. B is still inactive, so no live camera remains.
    s.DestroyNow(late);
    EXPECT_EQ(mainPath(), "none");
    // Relies on FindPath returning an inactive object, since the result is dereferenced unchecked.
    s.FindPath("B")->SetActive(true);
    EXPECT_EQ(mainPath(), "B");
}

TEST_F(CameraTest, CameraFieldsLoadFromTheSceneFile) {
    Scene& s = OpenJson(R"({ "objects": [ { "name": "Cam", "components": [ { "class": "Camera", "fields": {
        "fieldOfView": 75, "nearClipPlane": 0.1, "farClipPlane": 40, "cullingMask": 4294967039,
        "clearColor": [0.1, 0.2, 0.3, 1], "depth": 2, "viewport": [0, 0, 0.5, 1] } } ] } ] })");
    const Camera* c = Camera::Main(s);
    ASSERT_NE(c, nullptr);
    const ViewCamera v = c->View();
    EXPECT_FLOAT_EQ(v.fieldOfView, 75.f);
    EXPECT_FLOAT_EQ(v.nearPlane, 0.1f);
    EXPECT_FLOAT_EQ(v.farPlane, 40.f);
    // 4294967039 is 4294967295 - 256, all 32 bits set except bit 8. It is too large for a signed
    // 32-bit integer, so this also checks that loading keeps the whole unsigned range.
    EXPECT_EQ(v.cullingMask, kAllLayers & ~LayerBit(8));
    EXPECT_FLOAT_EQ(c->depth, 2.f);
    EXPECT_FLOAT_EQ(v.viewport.z, 0.5f);
}

struct RayCase {
    const char* name;
    Vec3 position;
    Vec3 euler;    // degrees
    Vec4 viewport; // fractions
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class RayTest : public EngineFixture, public ::testing::WithParamInterface<RayCase> {
protected:
    // Builds the case's camera inside the Open callback and hands out a pointer to the component
    // on the scene's object. The screen size is set before returning, because the tests then take
    // pixel positions from PixelRect. At 640 by 360 the right-half viewport starts at x = 320 and
    // is 320 wide, so its centre is pixel (480, 180).
    Camera* Make() {
        Camera* cam = nullptr;
        Open([&](Scene& s) {
            Object* o = s.CreateObject("Cam");
            o->SetLocalPosition(GetParam().position);
            o->SetLocalEulerAngles(GetParam().euler);
            cam = o->AddComponent<Camera>();
            cam->viewport = GetParam().viewport;
        });
        engine.SetScreenSize(640, 360);
        return cam;
    }
};

TEST_P(RayTest, CentreRayIsTheForwardAxis) {
    Camera* cam = Make();
    const Rect px = cam->PixelRect();
    const Ray ray = cam->ScreenPointToRay(Vec2(px.x + px.width / 2, px.y + px.height / 2));
    const Vec3 forward = cam->GetObject().Forward();
    // The dot product of two unit vectors is the cosine of the angle between them, so this
    // tolerance allows a little under one degree.
    EXPECT_NEAR(glm::dot(ray.direction, forward), 1.0, 1e-4);
    // The origin lies on the near plane, on the axis.
    EXPECT_NEAR(glm::distance(ray.origin, cam->GetObject().Position() + forward * cam->nearClipPlane), 0.0, 1e-4);
}

TEST_P(RayTest, RayPointsProjectBackOntoThePixel) {
    Camera* cam = Make();
    const Rect px = cam->PixelRect();
    // Off-centre fractions with unequal x and y expose swapped or mirrored axes, which the centre
    // ray cannot show. With the full viewport, (0.1, 0.2) is pixel (64, 72); with the right half
    // it is (352, 72).
    for (Vec2 f : {Vec2(0.1f, 0.2f), Vec2(0.9f, 0.8f), Vec2(0.5f, 0.95f), Vec2(0.02f, 0.5f)}) {
        const Vec2 pixel(px.x + f.x * px.width, px.y + f.y * px.height);
        const Ray ray = cam->ScreenPointToRay(pixel);
        EXPECT_NEAR(glm::length(ray.direction), 1.0, 1e-5);
        // Every point along one ray must land on the same pixel, so two distances catch a wrong
        // origin or direction that a single distance could miss.
        for (float d : {1.f, 7.5f}) {
            const Vec3 back = cam->WorldToScreenPoint(ray.GetPoint(d));
            EXPECT_NEAR(back.x, pixel.x, 0.05) << f.x << "," << f.y << " at " << d;
            EXPECT_NEAR(back.y, pixel.y, 0.05) << f.x << "," << f.y << " at " << d;
            EXPECT_GT(back.z, 0.f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RayTest,
                         ::testing::Values(RayCase{"Identity", Vec3(0), Vec3(0), Vec4(0, 0, 1, 1)},
                                           RayCase{"TurnedAndRaised", Vec3(2, 1.6f, -3), Vec3(20, -35, 0), Vec4(0, 0, 1, 1)},
                                           RayCase{"RightHalfViewport", Vec3(0, 1, 0), Vec3(0, 90, 0), Vec4(0.5f, 0, 0.5f, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, RayThroughTheRightOfTheScreenGoesRight) {
    Camera* cam = nullptr;
    Open([&](Scene& s) { cam = s.CreateObject("Cam")->AddComponent<Camera>(); });
    const Vec2 screen = engine.ScreenSize();
    const Ray right = cam->ScreenPointToRay(Vec2(screen.x - 1, screen.y / 2));
    const Ray top = cam->ScreenPointToRay(Vec2(screen.x / 2, screen.y - 1));
    EXPECT_GT(right.direction.x, 0.3f); // +X right in our left-handed frame
    EXPECT_GT(top.direction.y, 0.3f);   // +Y up, screen origin bottom-left
    // The camera is unrotated and looks along +Z, so atan2 of y over z is the ray's elevation. The
    // point is one pixel below the top edge, which makes the angle slightly less than 30: on a
    // screen 360 high, atan(179/180 * tan 30) is about 29.86 degrees, within the tolerance.
    EXPECT_NEAR(glm::degrees(std::atan2(top.direction.y, top.direction.z)), 30.0, 0.3); // half the 60 degree field
}

} // namespace
} // namespace dr::test
