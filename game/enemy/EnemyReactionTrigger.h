#pragma once
// A trigger volume that makes clip-animated objects react while an enemy is inside it: a lamp
// that flickers, a door that rattles. When a collider tagged "Enemy" enters or stays in it, the
// reaction starts (once): every reactor cross-fades to m_reactionAnimationName over
// m_animationFade seconds and m_AS plays m_reactionSound. When a tagged collider leaves, the
// reaction stops in the next frame step (every reactor cross-fades to m_idleAnimationName and
// m_AS pauses), even while another enemy is still inside: that one's next stay event starts it
// again.
//
// Scene content it needs (refused at load otherwise): a trigger collider on its object, m_AS
// set, every m_reactor set, and both clip names among the clips of every reactor.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class ClipPlayer;
class AudioSource;

class EnemyReactionTrigger : public Component {
public:
    std::vector<ClipPlayer*> m_reactor;
    std::string m_idleAnimationName;
    std::string m_reactionAnimationName;
    AudioClipPtr m_reactionSound;
    AudioSource* m_AS = nullptr;
    float m_animationFade = 0.f; // seconds

    void OnTriggerEnter(const Contact& contact) override;
    void OnTriggerStay(const Contact& contact) override;
    void OnTriggerLeave(const Contact& contact) override;
    void OnFrame() override;

    bool EnemyInside() const { return m_enemyInside; }
    bool Reacting() const { return m_reacting == 1; }

    static std::string CheckContent(const EnemyReactionTrigger& trigger);

private:
    bool m_enemyInside = false;
    int m_reacting = 0;
};

} // namespace dr
