#pragma once
// A still picture of the game for the menu (darkroom --preview FILE): a scene opened as in play,
// then everything a still must not show put away and the picture taken through a camera of its
// own. The pictures in assets/sprites/preview_*.png are made this way (tools/make_previews.sh),
// so a menu preview is the level as it really draws.
//
// A shot file (JSON):
//   {
//     "scene":  "Level1",            the scene to open
//     "frames": 30,                  frames run before the last one is the picture (>= 1); lamps
//                                    settle, clips reach their pose
//     "camera": {"marker": "player_start", "offset": [0, 1.6, 0], "yaw": 0, "pitch": -5,
//                "fieldOfView": 60},
//     "flashlight": "Player/Head/Camera",   optional: the shot's camera carries a copy of the
//                                    Light on this object (as the scene has it: a level's own
//                                    dimmer night torch shows), or no light of its own when absent
//     "hide":   ["Player"],          optional: objects switched off for the shot
//     "poses":  [{"object": "Enemies/Stalker", "offset": [0, 1, 3.2], "yaw": 180,
//                 "clip": "Walk", "time": 0.3}]   optional
//   }
// Places are in the shot's ground frame: the level marker's position, turned by the marker's
// facing plus the camera's "yaw" (degrees, positive turns right); x is right, y up, z ahead, in
// scene units. The camera stands at "offset" in that frame and tilts by "pitch" (degrees,
// positive looks up). A pose stands its object at its own "offset", turned by its "yaw" from the
// camera's heading (180 faces the camera), switched on with only its drawing and animation
// parts running (models, meshes, lights, bone attachments, the clip player): whatever thinks or
// moves by itself (an enemy's brain, its navigation agent, its state machine, its sounds) stays
// off, and "clip" is held still at "time" seconds.
//
// While the shot runs, the scene's own cameras, the user interface and the designer overlay
// are off; nothing else of the scene changes.
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

class Camera;
class Engine;

struct PreviewShot {
    struct Pose {
        std::string object;
        Vec3 offset{0.f};
        float yaw = 0.f;
        std::string clip; // empty: the object's pose as it is
        float time = 0.f;
    };
    std::string scene;
    int frames = 30;
    std::string marker;
    Vec3 cameraOffset{0.f, 1.6f, 0.f};
    float cameraYaw = 0.f;
    float cameraPitch = 0.f;
    float fieldOfView = 60.f;
    std::string flashlight;
    std::vector<std::string> hide;
    std::vector<Pose> poses;

    // Reads a shot file; false with one message naming the file and what is wrong.
    static bool Load(const std::string& path, PreviewShot& out, std::string& error);
};

// Sets the shot up in the engine's open scene (once, before its first frame) and keeps it so
// every frame (call Hold before each frame: a scene may switch its own cameras or panels back on).
class PreviewStage {
public:
    explicit PreviewStage(PreviewShot shot) : m_shot(std::move(shot)) {}
    // False with a message when the scene lacks what the shot names (a marker, an object, a clip).
    bool Set(Engine& engine, std::string& error);
    void Hold(Engine& engine);

private:
    PreviewShot m_shot;
    const Camera* m_camera = nullptr; // the shot's own; only compared, never followed
};

} // namespace dr
