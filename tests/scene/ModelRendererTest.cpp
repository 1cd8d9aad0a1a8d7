// Models on scene objects: bone objects driven by the clip player, attachments that follow a
// bone, a bad model refusing its scene, and the skinned enemy drawn in the flashlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Object.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/ModelRenderer.h"
#include "tests/support/GlFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// The Stalker on an object standing one unit above the floor, as the enemies do, with its
// locomotion blend and a prop in its right hand.
std::string StalkerJson(const std::string& position = "[0, 1, 0]", const std::string& extra = "") {
    return R"({"objects": [{"name": "Enemy", "position": )" + position + R"(, "components": [
        {"class": "ClipPlayer", "fields": {"playAutomatically": false}},
        {"class": "Animator", "fields": {"states": [{"name": "Move", "blendParameter": "MoveSpeed", "blend": [
            {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.5}, {"clip": "Run", "threshold": 3}]},
            {"name": "Kill", "clip": "Kill"}],
          "transitions": [{"from": "*", "to": "Kill", "fadeTime": 0, "conditions": [{"parameter": "KillPlayer", "mode": "if"}]}]}},
        {"class": "ModelRenderer", "fields": {"model": "models/Stalker.glb", "offset": [0, -1, 0], "onceClips": ["Kill"]}}],
      "children": [{"name": "Hand", "components": [{"class": "BoneAttachment", "fields": {"bone": "Hand.R"}}],
                    "children": [{"name": "Prop", "position": [0, -0.1, 0]}]}]})" +
           extra + "]}";
}

const char* kHandBone = "Enemy/Model/Stalker/Hips/Spine/Chest/UpperArm.R/Forearm.R/Hand.R";

class ModelRendererTest : public EngineFixture {};

TEST_F(ModelRendererTest, BonesAreObjectsThatTheModelsClipsMove) {
    OpenJson(StalkerJson());
    Object* hand = scene().FindPath(kHandBone);
    ASSERT_NE(hand, nullptr) << "bone objects under Model, named as in the file";
    ClipPlayer& player = *scene().FindPath("Enemy")->GetComponent<ClipPlayer>();
    for (const char* clip : {"Idle", "Walk", "Run", "Kill", "Folder", "Radio", "LookAround"})
        EXPECT_TRUE(player.HasClip(clip)) << clip;
    Frames(2);
    EXPECT_TRUE(player.IsPlaying("Idle"));
    const Vec3 idle = hand->Position();
    scene().FindPath("Enemy")->GetComponent<Animator>()->SetBool("KillPlayer", true);
    Frames(120); // the whole grab, which plays once and holds
    EXPECT_FALSE(player.IsPlaying("Kill"));
    EXPECT_GT(hand->Position().y, idle.y + 0.3f) << "the grab lifts the hands";
    EXPECT_GT(hand->Position().z, idle.z + 0.2f) << "toward the front (+Z)";
}

TEST_F(ModelRendererTest, TheHandObjectFollowsTheHandBoneAndCarriesItsChildren) {
    OpenJson(StalkerJson("[3, 1, -2]"));
    Object* bone = scene().FindPath(kHandBone);
    Object* hand = scene().FindPath("Enemy/Hand");
    Object* prop = scene().FindPath("Enemy/Hand/Prop");
    ASSERT_TRUE(bone && hand && prop);
    struct Step {
        const char* name;
        float moveSpeed;
        int frames;
    };
    for (const Step& s : {Step{"standing", 0.f, 3}, Step{"walking", 1.5f, 20}, Step{"running", 3.f, 23}}) {
        SCOPED_TRACE(s.name);
        scene().FindPath("Enemy")->GetComponent<Animator>()->SetFloat("MoveSpeed", s.moveSpeed);
        Frames(s.frames);
        EXPECT_LT(glm::distance(hand->Position(), bone->Position()), 1e-4f);
        EXPECT_GT(std::abs(glm::dot(hand->Rotation(), bone->Rotation())), 0.9999f);
        const Vec3 expected = bone->Position() + bone->Rotation() * Vec3(0, -0.1f, 0);
        EXPECT_LT(glm::distance(prop->Position(), expected), 1e-4f) << "the prop moves with the hand";
    }
    // The enemy turning carries the hand round with it in the same frame.
    scene().FindPath("Enemy")->SetRotation(AngleAxis(180.f, kUp));
    Frames(1);
    EXPECT_LT(glm::distance(hand->Position(), bone->Position()), 1e-4f);
    EXPECT_LT(hand->Position().x, 3.f) << "the right hand is on the left once turned round";
}

TEST_F(ModelRendererTest, AnUnknownBoneIsLoggedOnceAndTheObjectStays) {
    OpenJson(R"({"objects": [{"name": "E", "components": [{"class": "ModelRenderer", "fields": {"model": "models/Stalker.glb"}}],
        "children": [{"name": "Hand", "position": [1, 2, 3], "components": [{"class": "BoneAttachment", "fields": {"bone": "Tail"}}]}]}]})");
    Frames(3);
    EXPECT_EQ(scene().FindPath("E/Hand")->Position(), Vec3(1, 2, 3));
    int n = 0;
    for (const std::string& m : Log::History()) n += m.find("has no bone named 'Tail'") != std::string::npos;
    EXPECT_EQ(n, 1);
}

// Renderers of one model share its play-once clips, and sharing never leaks: a renderer that does
// not name a clip as play-once still loops it, in the same scene and in the next one.
TEST_F(ModelRendererTest, PlayOnceClipsAreSharedWithoutChangingOtherRenderersLoops) {
    auto enemy = [](const char* name, const char* once) {
        return std::string(R"({"name": ")") + name + R"(", "components": [
            {"class": "ClipPlayer", "fields": {"playAutomatically": false}},
            {"class": "ModelRenderer", "fields": {"model": "models/Stalker.glb", "onceClips": [)" + once + "]}}]}";
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OpenJson("{\"objects\": [" + enemy("A", "\"Kill\"") + "," + enemy("B", "") + "," + enemy("C", "\"Kill\"") + "]}");
        ClipPlayer* players[3];
        const char* names[3] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            players[i] = scene().FindPath(names[i])->GetComponent<ClipPlayer>();
            ASSERT_NE(players[i], nullptr);
            players[i]->Play("Kill");
        }
        const float length = players[0]->Length("Kill");
        ASSERT_GT(length, 0.f);
        Frames(int(length * 60.f) + 30);
        EXPECT_FALSE(players[0]->IsPlaying("Kill")) << "A plays its Kill once";
        EXPECT_TRUE(players[1]->IsPlaying("Kill")) << "B did not ask: its Kill loops";
        EXPECT_FALSE(players[2]->IsPlaying("Kill")) << "C plays its Kill once";
        EXPECT_FLOAT_EQ(players[0]->Time("Kill"), length) << "held at its end";
        EXPECT_LT(players[1]->Time("Kill"), length);
    }
}

TEST_F(ModelRendererTest, AMissingOrBadModelRefusesTheScene) {
    TempAssets assets("darkroom-models");
    assets.Write("models/Bad.glb", "glTF but not really");
    for (const char* file : {"models/Nope.glb", "models/Bad.glb"}) {
        SCOPED_TRACE(file);
        const std::string json = std::string(R"({"objects": [{"name": "E", "components": [{"class": "ModelRenderer", "fields": {"model": ")") +
                                 file + "\"}}]}]}";
        engine.Scenes().RegisterBuilder("Bad", [json](Scene& s, std::string& error) { return LoadSceneText(s, json, "Bad.json", error); });
        Log::ClearHistory();
        EXPECT_FALSE(engine.Scenes().OpenNow("Bad"));
        bool named = false;
        for (const std::string& m : Log::History()) named = named || (m.find("Bad.json") != std::string::npos && m.find(file) != std::string::npos);
        EXPECT_TRUE(named) << testing::PrintToString(Log::History());
    }
}

// Drawn: the enemy three units in front of the camera, before a dark wall, in the flashlight.
class ModelDrawTest : public ViewFixture {
protected:
    void OpenRoom() {
        OpenJson(StalkerJson("[0, 1, 0]", R"(,
          {"name": "Wall", "position": [0, 1.5, 2], "scale": [12, 3, 0.2],
           "components": [{"class": "MeshRenderer", "fields": {"mesh": "cube", "color": [0.08, 0.08, 0.08, 1]}}]},
          {"name": "Player", "tag": "MainCamera", "position": [0, 1.6, -3],
           "components": [{"class": "Camera", "fields": {"fieldOfView": 60, "farClipPlane": 50}}],
           "children": [{"name": "Flashlight", "components": [{"class": "Light",
             "fields": {"type": 0, "spotAngle": 40, "range": 12, "intensity": 2}}]}]})"));
    }
    // The head: about 1.75 high at 3 units, just above the middle of the view.
    static float Head(const Bitmap& img) { return MeanLuma(img, 154, 124, 166, 136); }
    static float Beside(const Bitmap& img) { return MeanLuma(img, 100, 124, 112, 136); }
};

TEST_F(ModelDrawTest, TheEnemysHeadShowsInTheFlashlightAgainstTheWall) {
    OpenRoom();
    const Bitmap with = Shot(3);
    ASSERT_TRUE(with.Valid());
    scene().FindPath("Enemy")->SetActive(false);
    const Bitmap without = Shot(1);
    EXPECT_GT(Head(with), Head(without) + 25.f) << "the pale face before the dark wall";
    EXPECT_NEAR(Beside(with), Beside(without), 3.f) << "beside it only the wall";
    EXPECT_NEAR(Head(without), Beside(without), 6.f) << "the wall alone is even there";
}

TEST_F(ModelDrawTest, TheSkinFollowsItsBonesOnTheGpu) {
    OpenRoom();
    const Bitmap upright = Shot(3);
    // Fold the figure forward at the hips: its head leaves the middle of the view.
    Object* hips = scene().FindPath("Enemy/Model/Stalker/Hips");
    ASSERT_NE(hips, nullptr);
    scene().FindPath("Enemy")->GetComponent<ClipPlayer>()->SetEnabled(false);
    hips->SetLocalRotation(AngleAxis(80.f, kRight) * hips->LocalRotation());
    const Bitmap folded = Shot(1);
    EXPECT_GT(Head(upright), Head(folded) + 25.f);
}

// A picture on a model's material (the picture card's photograph): the primitives of the named
// material show the whole sprite once, upright and unmirrored, through the model's own texture
// coordinates; the model's other materials keep their colours; a material name the model has
// not, or no sprite, leaves the model as the file has it.
class ModelSpriteTest : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        // Quadrants: red top left, green top right, blue bottom left, white bottom right.
        Bitmap b = Bitmap::Filled(8, 8, Color(1, 1, 1, 1));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = &b.pixels[size_t(y * 8 + x) * 4];
                const bool top = y < 4, left = x < 4;
                p[0] = (top && left) || (!top && !left) ? 255 : 0;
                p[1] = (top && !left) || (!top && !left) ? 255 : 0;
                p[2] = (!top && left) || (!top && !left) ? 255 : 0;
            }
        m_assets.MakeFolder("sprites");
        for (const char* file : {"shaders/surface.vert", "shaders/lit.frag", "models/PictureCard.glb"}) m_assets.CopyShipped(file);
        b.WritePng((m_assets / "sprites/quadrants.png").string());
    }
    // The card held up 0.6 in front of the camera as the examine point holds it (its top face
    // toward the viewer, its front edge up), in an even white light.
    Bitmap ShotOf(const std::string& sprite, const std::string& material) {
        OpenJson(R"({"objects": [
            {"name": "Light", "components": [{"class": "SceneLighting", "fields": {"ambient": [1, 1, 1, 1], "fogDensity": 0}}]},
            {"name": "Camera", "tag": "MainCamera", "components": [{"class": "Camera", "fields": {"fieldOfView": 60}}]},
            {"name": "Card", "position": [0, 0, 0.6], "rotation": [-90, 0, 0], "components": [{"class": "ModelRenderer",
              "fields": {"model": "models/PictureCard.glb", "sprite": ")" + sprite + R"(", "spriteMaterial": ")" + material + R"("}}]}]})");
        return Shot(2);
    }
    TempAssets m_assets{"darkroom-model-sprite"};
};

TEST_F(ModelSpriteTest, TheNamedMaterialShowsThePictureUprightAndTheRestKeepsItsColour) {
    // The photograph spans 0.24 x 0.18 of the card, its middle 0.06 above the card's: 21 pixels
    // above the middle of the view here, its quadrants' middles 10 pixels to each side and 8 up
    // or down from there.
    const int cx = kShotWidth / 2, cy = kShotHeight / 2 + 21, dx = 10, dy = 8;
    const Bitmap photo = ShotOf("quadrants", "Photo");
    const auto tl = photo.AtBottomLeft(cx - dx, cy + dy), tr = photo.AtBottomLeft(cx + dx, cy + dy);
    const auto bl = photo.AtBottomLeft(cx - dx, cy - dy), br = photo.AtBottomLeft(cx + dx, cy - dy);
    EXPECT_GT(tl.x, 150); EXPECT_LT(tl.y, 60); EXPECT_LT(tl.z, 60); // red
    EXPECT_GT(tr.y, 150); EXPECT_LT(tr.x, 60); EXPECT_LT(tr.z, 60); // green
    EXPECT_GT(bl.z, 150); EXPECT_LT(bl.x, 60); EXPECT_LT(bl.y, 60); // blue
    EXPECT_GT(br.x, 150); EXPECT_GT(br.y, 150); EXPECT_GT(br.z, 150); // white
    // Below the photograph the sheet is its own pale paper colour, untextured.
    const auto sheet = photo.AtBottomLeft(cx, kShotHeight / 2 - 30);
    EXPECT_GT(sheet.x, 120); EXPECT_GT(sheet.y, 120); EXPECT_GT(sheet.z, 100);

    struct Case { const char* sprite; const char* material; const char* what; };
    for (const Case& c : {Case{"", "Photo", "no sprite"}, Case{"quadrants", "Glass", "a material the card has not"}}) {
        SCOPED_TRACE(c.what);
        const Bitmap plain = ShotOf(c.sprite, c.material);
        for (int sx : {-dx, dx})
            for (int sy : {-dy, dy}) {
                const auto p = plain.AtBottomLeft(cx + sx, cy + sy);
                EXPECT_GT(std::min({p.x, p.y, p.z}), 150) << "the photograph's own plain white";
            }
    }
}

} // namespace
} // namespace dr::test
