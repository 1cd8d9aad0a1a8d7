// Scene files: read, build and open a scene from arbitrary bytes (with every gameplay class
// registered), then close it. A refusal is fine; a crash, hang or leak is a finding.
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::Engine& engine = dr::fuzz::SharedEngine();
    const std::string text = dr::fuzz::Text(data, size);
    engine.Scenes().RegisterBuilder("Fuzz", [&text](dr::Scene& scene, std::string& error) {
        return dr::LoadSceneText(scene, text, "scenes/Fuzz.json", error);
    });
    engine.Scenes().OpenNow("Fuzz");
    engine.Scenes().CloseAll();
    dr::Log::ClearHistory();
    return 0;
}
