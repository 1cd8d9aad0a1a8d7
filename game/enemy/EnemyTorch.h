#pragma once
// The torch an enemy carries in its hand, lit: out while the enemy walks its patrol, searches,
// walks to an interact point or chases, so a player sees its light coming through the dark
// rooms; put away while its hands are busy: during an interact point's action (the action's own
// prop takes the hand from the middle event on) and from the catch on.
//
// `m_torch` is the prop object (under the enemy's "Hand", which follows the hand bone); a Light
// on it, or under it, shines only while it is out. The component sits on the enemy's object next
// to its Enemy, and the content is refused at load without either.
#include <string>

#include "engine/core/Component.h"
#include "game/enemy/Enemy.h"

namespace dr {

class EnemyTorch : public Component {
public:
    // After the enemy has decided what it does this frame.
    static constexpr int kExecutionOrder = Enemy::kExecutionOrder + 1;

    Object* m_torch = nullptr;

    // The torch is out (its object active) as of this frame.
    bool IsOut() const;

    static std::string CheckContent(const EnemyTorch& torch);

    void OnCreate() override;
    void OnFrame() override;

private:
    Enemy* m_enemy = nullptr;
};

} // namespace dr
