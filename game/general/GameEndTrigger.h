#pragma once
// The exit: a trigger volume (a collider with isTrigger on the same object) that wins the run
// when the player walks in with every picture found, and otherwise says what is missing. Only
// the player counts (tag "Player"); enemies and thrown things walk through it.
#include "engine/core/Component.h"

namespace dr {

class GameControll;

class GameEndTrigger : public Component {
public:
    GameControll* m_gameControll = nullptr; // the scene's controller, found on creation

    void OnCreate() override;
    void OnTriggerEnter(const Contact& contact) override;
};

} // namespace dr
