#pragma once
// Makes the Light on its object flicker like a failing tube or a loose bulb: the light keeps the
// intensity it had when this started and, every frame, shows that times a pattern of short dips
// and the odd dropout. The MeshRenderers on the object and below it (the lamp's glowing shade)
// dim with it. The pattern follows the scene's scaled time (it freezes while paused) and
// a per-lamp `seed`, never the run's random source, so seeded runs stay the same with or
// without lamps.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace dr {

class Light;
class MeshRenderer;

class LightFlicker : public Component {
public:
    float rate = 3.f;     // dips per second on average, > 0
    float depth = 0.7f;   // how far a dip goes: 0 none .. 1 to black
    float dropout = 0.1f; // share of the time the lamp is out altogether, 0..1
    int seed = 1;         // lamps with different seeds flicker differently

    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override; // the light's own intensity comes back

    // The pattern at scaled time t, in 0..1 (1 = the full intensity).
    float Level(double t) const;

private:
    struct Fixture {
        Ref<MeshRenderer> renderer;
        Color color;
    };
    Light* m_light = nullptr;
    float m_baseIntensity = 0.f;
    std::vector<Fixture> m_fixtures;
};

} // namespace dr
