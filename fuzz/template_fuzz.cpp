// Templates: parse arbitrary bytes as a template file and instantiate it into an open scene
// (templates it names come from the real assets folder), then destroy the instance.
#include "engine/core/Scene.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::Engine& engine = dr::fuzz::SharedEngine();
    static const bool opened = [&] {
        engine.Scenes().RegisterBuilder("Holder", [](dr::Scene& scene, std::string&) {
            scene.CreateObject("Root");
            return true;
        });
        return engine.Scenes().OpenNow("Holder");
    }();
    if (!opened) return 0;
    dr::Template t;
    std::string error;
    if (dr::Template::Parse(dr::fuzz::Text(data, size), "templates/Fuzz.json", t, error)) {
        dr::Scene& scene = *engine.ActiveScene();
        if (dr::Object* made = dr::Instantiate(scene, t, dr::Vec3(1.f, 2.f, 3.f), dr::kIdentity))
            scene.DestroyNow(made);
    }
    dr::Log::ClearHistory();
    return 0;
}
