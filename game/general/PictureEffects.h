#pragma once
// The effects read pictures carry, one part of the game controller. Reading a picture first ends
// the lasting effect of the one before (the enemies' always-see with a fresh patrol, unlimited
// stamina), then applies its own: the enemies summoned to the player, the enemies seeing the
// player everywhere, unlimited stamina, one eye pill, or one of these drawn at random (Random
// draws from all four, RandomBad from the two bad ones). After a random picture the outcome
// drawn is the effect in force, so the next picture ends the right thing.
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "game/items/PicturePaper.h" // PictureEffectType

namespace dr {

class Component;
class Enemy;
class PlayerController;

class PictureEffects {
public:
    struct Content {
        PlayerController* const& player;
        const std::vector<Ref<Enemy>>& enemies; // the run's enemies; gone ones are skipped
    };
    // `addPills` gives the player eye pills (the enemy-eyes view's counter); random draws come
    // from `owner`'s random source.
    PictureEffects(Component& owner, Content content, std::function<void(int)> addPills)
        : m_owner(owner), m_content(content), m_addPills(std::move(addPills)) {}

    // SetEffect: a picture of `effect` was read.
    void Apply(PictureEffectType effect);
    // The effect in force: the last applied, the outcome drawn after a random one.
    PictureEffectType Current() const { return m_current; }

private:
    void Remove(PictureEffectType effect);
    void CallEnemies();
    void AlwaysSee();
    void UnlimitedStamina();
    // The drawn outcome of a Random (0..3) or RandomBad (0..1) picture, applied.
    PictureEffectType Draw(bool badOnly);

    Component& m_owner;
    Content m_content;
    std::function<void(int)> m_addPills;
    PictureEffectType m_current = PictureEffectType::Null;
};

} // namespace dr
