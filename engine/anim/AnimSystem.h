#pragma once
// The scene service that advances animation in step 5 of the frame: every live Animator first
// (its transitions choose what plays), then every live ClipPlayer by the scene's scaled seconds
// (real seconds for a player with useUnscaledTime). Players and animators add themselves when
// created; destroyed ones drop out on their own.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace dr {

class ClipPlayer;
class Animator;

class AnimSystem : public SceneSystem {
public:
    explicit AnimSystem(Scene& scene) : m_scene(scene) {}
    // After navigation agents move (0), before audio follows its sources.
    int Order() const override { return 10; }
    void OnLate() override;

    void Add(ClipPlayer* player);
    void Add(Animator* animator);

private:
    Scene& m_scene;
    std::vector<Ref<ClipPlayer>> m_players;
    std::vector<Ref<Animator>> m_animators;
};

} // namespace dr
