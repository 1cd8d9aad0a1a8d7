/*
 * Reads a JSON shot file and arranges an open scene as the still it describes. Load checks each
 * field through Reader and hands over a PreviewShot only when the whole file is good. Set then
 * works from the shot's level marker: it hides objects, poses others and creates a camera of its
 * own, in that order. It ends with Hold, which switches off the debug overlay, the other cameras
 * and the interface, and spares only the camera that Set stored in m_camera.
 */
#include "app/PreviewShot.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TextFile.h"
#include "engine/level/LevelGeometry.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ModelRenderer.h"
#include "engine/ui/Ui.h"

namespace dr {

namespace {

using Json = nlohmann::json;

// One field of an object, checked: a missing optional field keeps `out`.
struct Reader {
    // Both are references to the caller's strings, which must outlive the Reader.
    const std::string& file;
    std::string& error;
    // Returns false every time, so a check can report and leave in one statement. The message
    // reads file, place, problem, as in "a.json: camera/yaw: expected a number ...".
    bool Fail(const std::string& where, const std::string& what) {
        error = file + ": " + where + ": " + what;
        return false;
    }
    // Refuses fields it does not know, so a misspelt optional field is an error instead of
    // silently leaving the default in force.
    bool Keys(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
        if (!j.is_object()) return Fail(where, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) return Fail(where, "unknown field '" + it.key() + "'");
        }
        return true;
    }
    bool Text(const Json& j, const char* key, const std::string& where, std::string& out, bool required) {
        auto it = j.find(key);
        if (it == j.end()) return required ? Fail(where, std::string("needs \"") + key + "\"") : true;
        // An empty string is refused for optional fields too, so an empty `out` can only mean that
        // the field was left out.
        if (!it->is_string() || it->get<std::string>().empty()) return Fail(where + "/" + key, "expected a name");
        out = it->get<std::string>();
        return true;
    }
    // Both limits are allowed values. The test is made on the double, before narrowing to float,
    // and a missing field is fine and keeps the default.
    bool Number(const Json& j, const char* key, const std::string& where, float& out, float lo, float hi) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < lo || it->get<double>() > hi)
            return Fail(where + "/" + key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        out = it->get<float>();
        return true;
    }
    // Components are stored as they are checked, so a bad third number leaves the first two
    // changed. Load can accept that because it fills a local shot.
    bool Vector(const Json& j, const char* key, const std::string& where, Vec3& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_array() || it->size() != 3) return Fail(where + "/" + key, "expected [x, y, z]");
        for (size_t i = 0; i < 3; ++i) {
            const Json& v = (*it)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>()) || std::abs(v.get<double>()) > 1e4)
                return Fail(where + "/" + key, "expected [x, y, z] in scene units");
            out[int(i)] = v.get<float>();
        }
        return true;
    }
};

// What a posed object keeps running: the parts that draw it and put it in its pose.
bool KeepsRunning(const Component& c) {
    // dynamic_cast also matches classes derived from these. Set switches off every component of a
    // posed object that is not listed, so a new kind of component that draws must be added here to
    // show in a still.
    return dynamic_cast<const ModelRenderer*>(&c) || dynamic_cast<const BoneAttachment*>(&c) ||
           dynamic_cast<const MeshRenderer*>(&c) || dynamic_cast<const ClipPlayer*>(&c) ||
           dynamic_cast<const Light*>(&c);
}

} // namespace

// Everything is read into a local shot and moved to `out` at the end, so a failed load leaves the
// caller's value as it was.
bool PreviewShot::Load(const std::string& path, PreviewShot& out, std::string& error) {
    std::string text, why;
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, why)) return error = path + " " + why, false;
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested below,
    // instead of a throw.
    const Json j = Json::parse(text, nullptr, false);
    Reader r{path, error};
    if (j.is_discarded()) return r.Fail("the file", "is not JSON");
    if (!r.Keys(j, "the shot", {"scene", "frames", "camera", "flashlight", "hide", "poses"})) return false;
    PreviewShot shot;
    if (!r.Text(j, "scene", "the shot", shot.scene, true)) return false;
    // Number reads only floats, so the count passes through one. Whole numbers up to 100000 are
    // exact in a float, and 12.5 is caught by the floor test.
    float frames = float(shot.frames);
    if (!r.Number(j, "frames", "the shot", frames, 1.f, 100000.f)) return false;
    if (frames != std::floor(frames)) return r.Fail("frames", "expected a whole number");
    shot.frames = int(frames);
    auto cam = j.find("camera");
    if (cam == j.end()) return r.Fail("the shot", "needs \"camera\"");
    // The chain stops at the first check that fails, so `error` keeps that message. Only the
    // marker is required; the other fields keep their defaults.
    if (!r.Keys(*cam, "camera", {"marker", "offset", "yaw", "pitch", "fieldOfView"}) ||
        !r.Text(*cam, "marker", "camera", shot.marker, true) || !r.Vector(*cam, "offset", "camera", shot.cameraOffset) ||
        !r.Number(*cam, "yaw", "camera", shot.cameraYaw, -360.f, 360.f) ||
        !r.Number(*cam, "pitch", "camera", shot.cameraPitch, -89.f, 89.f) ||
        !r.Number(*cam, "fieldOfView", "camera", shot.fieldOfView, 1.f, 179.f))
        return false;
    if (!r.Text(j, "flashlight", "the shot", shot.flashlight, false)) return false;
    if (auto h = j.find("hide"); h != j.end()) {
        if (!h->is_array()) return r.Fail("hide", "expected a list of object paths");
        for (size_t i = 0; i < h->size(); ++i) {
            if (!(*h)[i].is_string() || (*h)[i].get<std::string>().empty())
                return r.Fail("hide/" + std::to_string(i), "expected an object path");
            shot.hide.push_back((*h)[i].get<std::string>());
        }
    }
    if (auto p = j.find("poses"); p != j.end()) {
        if (!p->is_array()) return r.Fail("poses", "expected a list of poses");
        for (size_t i = 0; i < p->size(); ++i) {
            const std::string where = "poses/" + std::to_string(i);
            const Json& e = (*p)[i];
            Pose pose;
            // Only "object" must be given. A pose without "clip" is valid, and its "time" then has
            // no effect in Set.
            if (!r.Keys(e, where, {"object", "offset", "yaw", "clip", "time"}) || !r.Text(e, "object", where, pose.object, true) ||
                !r.Vector(e, "offset", where, pose.offset) || !r.Number(e, "yaw", where, pose.yaw, -360.f, 360.f) ||
                !r.Text(e, "clip", where, pose.clip, false) || !r.Number(e, "time", where, pose.time, 0.f, 3600.f))
                return false;
            shot.poses.push_back(std::move(pose));
        }
    }
    out = std::move(shot);
    return true;
}

// Needs an open scene that has the marker. An error part way undoes nothing: objects already
// hidden or posed stay so.
bool PreviewStage::Set(Engine& engine, std::string& error) {
    Scene* scene = engine.ActiveScene();
    if (!scene) return error = "no scene is open", false;
    const std::string in = " in the scene '" + scene->Name() + "'";
    LevelGeometry* level = scene->FindFirst<LevelGeometry>();
    Vec3 ground{0.f};
    float markerYaw = 0.f;
    if (!level || !level->MarkerPosition(m_shot.marker, ground) || !level->MarkerYaw(m_shot.marker, markerYaw))
        return error = "there is no level marker '" + m_shot.marker + "'" + in, false;
    // Camera and poses share this heading, so a change of the shot's yaw turns the whole
    // arrangement round the marker and keeps its layout. A marker yaw of 90 and a shot yaw of 30
    // add up to 120.
    const Quat heading = AngleAxis(markerYaw + m_shot.cameraYaw, kUp);

    // The flashlight is copied before anything is hidden: it is often on the player's camera.
    Light torch;
    bool hasTorch = false;
    if (!m_shot.flashlight.empty()) {
        Object* o = scene->FindPath(m_shot.flashlight);
        // A path that leads nowhere and an object without a light end in the same message.
        Light* l = o ? o->GetComponent<Light>() : nullptr;
        if (!l) return error = "there is no light on '" + m_shot.flashlight + "'" + in, false;
        torch.CopySettings(*l);
        hasTorch = true;
    }
    // Hiding comes before posing, so an object named in both lists ends up switched on.
    for (const std::string& path : m_shot.hide) {
        Object* o = scene->FindPath(path);
        if (!o) return error = "there is no object '" + path + "' to hide" + in, false;
        o->SetActive(false);
    }
    for (const PreviewShot::Pose& pose : m_shot.poses) {
        Object* o = scene->FindPath(pose.object);
        if (!o) return error = "there is no object '" + pose.object + "' to pose" + in, false;
        // Switched off before the object is switched on: its parts are still created, but none
        // of them starts to think or move.
        for (const auto& c : o->Components())
            if (!KeepsRunning(*c)) c->SetEnabled(false);
        // Placed once it is on: switching it on creates its parts, and one may place it itself.
        o->SetActive(true);
        // The offset is measured from the marker along the heading, and the object's own yaw is
        // added to the heading. An offset of zero puts the object right on the marker.
        o->SetPositionAndRotation(ground + heading * pose.offset, heading * AngleAxis(pose.yaw, kUp));
        if (pose.clip.empty()) continue;
        ClipPlayer* clips = o->GetComponent<ClipPlayer>();
        if (!clips || !clips->HasClip(pose.clip))
            return error = "'" + pose.object + "' has no clip '" + pose.clip + "'" + in, false;
        clips->Play(pose.clip);
        clips->SetTime(pose.clip, pose.time);
        // Speed 0 holds the clip at the chosen time, however many frames run before the picture is
        // taken.
        clips->SetSpeed(pose.clip, 0.f);
    }

    Object* cam = scene->CreateObject("PreviewCamera");
    cam->SetTag("MainCamera");
    // The tilt is applied inside the heading, about the camera's own right axis, so it does not
    // roll the picture. The shot's pitch has the opposite sign to the turn about kRight.
    cam->SetPositionAndRotation(ground + heading * m_shot.cameraOffset, heading * AngleAxis(-m_shot.cameraPitch, kRight));
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = m_shot.fieldOfView;
    camera->nearClipPlane = 0.05f;
    // Must be stored before Hold runs, or Hold would switch off this camera along with the others.
    m_camera = camera;
    // The copied light goes on the preview camera, so it shines from the viewpoint of the picture
    // even when its first owner is hidden.
    if (hasTorch) {
        auto* light = cam->AddComponent<Light>();
        light->CopySettings(torch);
    }
    Hold(engine);
    return true;
}

// The overlay goes off even when no scene is open; the rest needs one.
void PreviewStage::Hold(Engine& engine) {
    engine.GetDebugDraw().SetEnabled(false);
    Scene* scene = engine.ActiveScene();
    if (!scene) return;
    // The whole object is switched off, not just its Camera, so a light on the same object goes
    // out too. That is why Set gives its camera an object of its own and a copy of the flashlight.
    for (Camera* c : scene->FindAll<Camera>())
        if (c != m_camera) c->GetObject().SetActive(false);
    for (CanvasScaler* c : scene->FindAll<CanvasScaler>()) c->GetObject().SetActive(false);
}

} // namespace dr
