#pragma once
// Scene and template files (JSON, under assets/).
//
// A scene file:        { "objects": [ <object>, ... ] }
// A scene on a base:   { "base": "scenes/Level1.json",
//                        "overrides": { "Player/Head/Camera": { "Light": { "range": 11 } } },
//                        "objects": [ <object>, ... ] }
//   The base scene is built first (it may have a base of its own), then each override sets
//   values of the base's object at that path: its own "active", "position", "rotation" and
//   "scale" (as in an object), and fields of the one component of a class on it
//   ({ "<class>": { "<field>": value } }), then the
//   file's own objects are added. A base that cannot be read, a cycle of bases, a chain of more
//   than kMaxBaseDepth bases under the file, an override that names no object, class, component
//   or field, or two overrides of one field (through two spellings of one path: "Room" and
//   "Room/" are one object) is refused like any other bad data. The chain is read without
//   recursion, so no length of it can overflow the stack.
// A template file:     { "object": <object> }
// An object:
//   { "name": "Door", "tag": "Interact", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],   (local, degrees)
//     "template": "templates/Door.json",      (optional: start from a template, then apply the rest)
//     "overrides": { "": { "AutomaticDoor": { "m_locked": true } }, "Leaf": { "active": false } },
//                  (only with "template": values of the instance's own objects, by their path
//                  inside it, "" being the instance itself; the same form as a scene's overrides,
//                  applied after the rest; references resolve from the instance's root first)
//     "components": [ { "class": "AutomaticDoor", "enabled": true, "fields": { "m_locked": true } } ],
//     "children": [ <object>, ... ] }
// Every key is optional except "name"; unknown keys, classes and fields are refused. Object
// references are paths from the scene's roots ("Canvas/HUD/Tip"); inside a template they are
// relative to the template's root ("" is the root itself), falling back to the scene.
//
// Every JSON file is read through ParseJsonText (JsonText.h: nesting depth, number range), and
// one load may make at most kMaxObjectsPerLoad objects and kMaxComponentsPerLoad components
// (LoadContext.h), counting every base scene and every template it includes; objects nest at
// most kMaxObjectDepth deep (templates included).
//
// A file that does not parse, an unknown class or field, a value of the wrong kind or a reference
// that names nothing is refused with one message naming the file, the JSON pointer (or line and
// column for a syntax error) and the problem; nothing of the file is kept and no callback runs.
// Once the whole file is built, each component's class may check the content it needs around it
// (ClassInfo::contentCheck in engine/core/Registry.h: an enemy's navigation agent, the scene's
// patrol points); a failed check refuses the file the same way, with one message naming the
// file, the class, the object's path and what is missing.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/math/Math.h"

namespace dr {

// How many base scenes may stand under a scene file (Level1Night has one). The chain is refused
// past it, with every file of it named in the message.
inline constexpr size_t kMaxBaseDepth = 16;
// How deep objects nest in one load, templates' objects included.
inline constexpr int kMaxObjectDepth = 64;

class Scene;
class Object;
class LoadContext;

// Builds the file's objects into a scene that is building. False with the message in `error`.
bool LoadSceneFile(Scene& scene, const std::string& assetPath, std::string& error);
bool LoadSceneText(Scene& scene, const std::string& text, const std::string& fileName, std::string& error);

// An object template: a parsed template file, instantiated at run time.
struct Template {
    std::string path;
    std::shared_ptr<const nlohmann::json> json; // the "object" of the file; null when unset

    explicit operator bool() const { return json != nullptr; }
    // Reads (and caches) a template file; false with a message naming the file and place.
    static bool Load(const std::string& assetPath, Template& out, std::string& error);
    // The same from text already read (not cached); `assetPath` names it in messages and is
    // what its instances report.
    static bool Parse(const std::string& text, const std::string& assetPath, Template& out, std::string& error);
    // Forgets every template read so far (for tools and tests that rewrite template files);
    // templates already handed out stay valid.
    static void ClearCache();
};

// Makes an instance of the template in `scene` at a world position and rotation (under
// `parent` when given). Its components are created at once (the object is active unless the
// template says otherwise). Returns nullptr and logs the reason when the template is bad;
// nothing of it is then left in the scene. The instance's content checks run too.
Object* Instantiate(Scene& scene, const Template& tmpl, const Vec3& position, const Quat& rotation,
                    Object* parent = nullptr);

} // namespace dr
