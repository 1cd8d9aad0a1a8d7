#pragma once
// Walking: following its way corner by corner, with the eyes where they are wanted; looking
// round a room it has just come into; turning before a sharp corner; crouching through crawl
// spaces; running when it flees and has the breath; backing off when stuck.
#include "app/bot/BotInput.h"
#include <optional>

#include "app/bot/BotState.h"

namespace dr::bot {

// Where the feet go and the eyes look this frame: along the way, or at the thing to use (the
// door on its way, the goal within reach). `goalAt` is where the goal is now, if it has one.
Intent FollowWay(const Frame& f, LevelState& L, const std::optional<Vec3>& goalAt);
// Looking round a room it has just come into while pictures are still missing: it stands a step
// inside and turns once, taking in the floor.
void LookRoundRoom(const Frame& f, LevelState& L, Intent& intent);
// The body's sticks for the wanted move: turning first at a sharp corner, backing off when
// stuck. Returns {forward, side}.
Vec2 Steer(const Frame& f, const LevelState& L, Intent& intent);
// Crouch before a crawl space and stand once out; run when it wants to and has the breath.
void CrouchAndRun(const Frame& f, LevelState& L, const Intent& intent, BotInput& input);
// The look axes that turn the view towards the wanted yaw and pitch at most at the turn rate.
void TurnView(const Frame& f, const Intent& intent, BotInput& input);
// Stuck against something: back off to one side, try again; give up on the goal in the end.
void CheckProgress(const Frame& f, LevelState& L, const Intent& intent);

} // namespace dr::bot
