/*
 * Turns a planned path into stick, look and button input for the autoplayer. FollowWay makes an
 * Intent (move direction, wanted yaw and pitch, thing to use), and LookRoundRoom may then
 * overwrite it, so it has to come second. Steer cuts the move down and splits it into body axes,
 * while TurnView and CrouchAndRun write the look axes and presses into BotInput. CheckProgress
 * closes the loop through LevelState: it sets the back-off that Steer obeys and zeroes nextPlan
 * when the way has failed.
 */
#include "app/bot/Walking.h"

#include <algorithm>
#include <cmath>

namespace dr::bot {

Intent FollowWay(const Frame& f, LevelState& L, const std::optional<Vec3>& goalAt) {
    const BotTuning& t = f.tuning;
    Way& w = L.way;
    Intent in;
    in.wantYaw = Yaw(f.player.forward);
    in.run = L.flight.fleeing;
    // A corner on the way counts as passed a little sooner than the last one: the capsule cannot
    // always stand on a corner that hugs a door jamb.
    // (On the same floor: a corner below or above it is not passed by standing over it.)
    auto sameFloor = [&](const Vec3& p) { return std::abs(p.y - f.pos.y) < t.walking.otherFloor; };
    while (w.corner + 1 < w.path.size() && Flat(w.path[w.corner], f.pos) < t.walking.cornerPassed && sameFloor(w.path[w.corner])) ++w.corner;
    // A door on the way comes before the goal, and counts even while fleeing; the goal is dropped
    // then.
    if (L.doors.ahead) {
        const auto door = std::find_if(f.doors.begin(), f.doors.end(), [&](const DoorView& d) { return d.id == L.doors.ahead; });
        in.useTarget = L.doors.ahead;
        in.useAt = (door != f.doors.end() ? door->position : f.pos) + Vec3(0.f, 1.1f, 0.f);
    } else if (w.goal && goalAt && !L.flight.fleeing && Flat(*goalAt, f.pos) < t.goals.reach && sameFloor(*goalAt)) {
        in.useTarget = w.goal;
        in.useAt = *goalAt;
    }
    if (in.useTarget) {
        const Vec3 to = in.useAt - f.player.eye;
        in.wantYaw = Yaw(to);
        in.wantPitch = glm::degrees(std::atan2(to.y, glm::length(Vec2(to.x, to.z))));
    } else if (w.corner < w.path.size()) {
        const Vec3 c = w.path[w.corner];
        const float d = Flat(c, f.pos);
        // Closer than this the direction to the corner is mostly noise, so the view keeps its
        // present yaw.
        if (d > 0.1f) {
            in.moveDir = SafeNormalize(Vec3(c.x - f.pos.x, 0.f, c.z - f.pos.z));
            in.wantYaw = Yaw(in.moveDir);
        }
        if (w.corner + 1 >= w.path.size() && d < t.walking.cornerReached) in.moveDir = Vec3(0.f);
    }
    // The feet follow the way whichever way the eyes look: fleeing, it walks backwards or sideways
    // with the enemy in view; hiding, it watches where the enemy was.
    const bool rememberEnemy = f.now - L.seen.enemySeenTime < t.enemies.fleeMemory;
    // This replaces only the yaw; moveDir stays as set above, and Steer later resolves it against
    // the body's real facing.
    if ((L.flight.fleeing && rememberEnemy) || (L.flight.hiding && !in.useTarget)) in.wantYaw = Yaw(L.seen.enemySeenAt - f.pos);
    else if (!in.useTarget && !L.flight.fleeing) in.wantPitch = t.eyes.walkPitch;
    return in;
}

void LookRoundRoom(const Frame& f, LevelState& L, Intent& in) {
    const BotTuning& t = f.tuning;
    LookRound& look = L.look;
    const bool picturesShort = f.view.PicturesFound() < f.view.PicturesNeeded();
    const bool busy = L.flight.fleeing || L.flight.hiding || in.useTarget;
    if (picturesShort && !busy && look.room < 0 && f.room >= 0 && !look.done[size_t(f.room)]) {
        const LevelRoom& r = f.plan.Plan().rooms[size_t(f.room)];
        bool anyUnseen = false;
        for (int row = r.row0; row <= r.row1; ++row)
            for (int col = r.column0; col <= r.column1; ++col)
                if (!L.seen.seenCell[size_t(f.plan.Index(r.floor, col, row))]) anyUnseen = true;
        // The bounds are inclusive, so a difference of 2 means three cells: columns 4 to 6 pass, 4
        // to 5 do not.
        const bool isRoom = std::min(r.column1 - r.column0, r.row1 - r.row0) >= 2; // not a corridor
        const float m = t.eyes.roomInside;
        const bool inside = f.pos.x > r.boundsMin.x + m && f.pos.x < r.boundsMax.x - m && f.pos.z > r.boundsMin.z + m &&
                            f.pos.z < r.boundsMax.z - m;
        // A room still being entered is neither marked nor started, so the test repeats until the
        // player is far enough inside.
        if (!isRoom || !anyUnseen) look.done[size_t(f.room)] = 1;
        else if (inside) {
            look.room = f.room;
            look.turned = 0.f;
        }
    }
    if (look.room < 0) return;
    // An interrupted look also marks the room done, so it is not started again there.
    if (busy || look.turned >= 360.f || !picturesShort) {
        look.done[size_t(look.room)] = 1;
        look.room = -1;
        L.way.nextPlan = 0.0;
        return;
    }
    // Capped by the turn rate because TurnView turns no faster; otherwise the count would reach
    // 360 before the view had gone round. At 200 degrees a second a full turn takes 1.8 seconds.
    const float turn = std::min(t.eyes.lookRoundRate, t.eyes.turnRate) * f.dt;
    in.moveDir = Vec3(0.f);
    in.wantYaw = Yaw(f.player.forward) + turn;
    in.wantPitch = t.eyes.lookRoundPitch;
    look.turned += turn;
    L.activity = "look round";
}

Vec2 Steer(const Frame& f, const LevelState& L, Intent& in) {
    const BotTuning::Walking& t = f.tuning.walking;
    const float yawError = WrapAngle(in.wantYaw - Yaw(f.player.forward));
    if (!L.flight.fleeing) {
        // Walking ahead: turn first at a sharp corner, as a person does.
        if (std::abs(yawError) > t.turnFirst) in.moveDir = Vec3(0.f);
        else if (std::abs(yawError) > t.turnSlow) in.moveDir *= 0.5f;
    }
    // Flattened before normalizing, so looking up or down does not shorten the step.
    const Vec3 fw = SafeNormalize(Vec3(f.player.forward.x, 0.f, f.player.forward.z));
    const Vec3 right(fw.z, 0.f, -fw.x); // the body's right on the floor
    if (f.now < L.progress.unstickUntil) return {-t.backOffSpeed, L.progress.unstickSide};
    return {glm::dot(in.moveDir, fw), glm::dot(in.moveDir, right)};
}

void CrouchAndRun(const Frame& f, LevelState& L, const Intent& in, BotInput& input) {
    const BotTuning::Walking& t = f.tuning.walking;
    const Way& w = L.way;
    bool lowAhead = f.plan.IsCrawl(f.pos);
    if (w.corner < w.path.size()) {
        const Vec3 dir = SafeNormalize(Vec3(w.path[w.corner].x - f.pos.x, 0.f, w.path[w.corner].z - f.pos.z));
        for (float ahead : {t.ductAhead, t.ductAheadFar})
            if (f.plan.IsCrawl(f.pos + dir * ahead)) lowAhead = true;
    }
    // Pressed only when the stance differs from the wanted one, and the gap gives a press time to
    // show: after frame 100 with a gap of 20, the next can come at frame 121.
    if (lowAhead != f.player.crouching && f.frame - L.progress.lastCrouchFrame > t.crouchGap) {
        input.Press("Crouch");
        L.progress.lastCrouchFrame = f.frame;
    }
    const bool run = in.run && !f.player.crouching;
    // Stamina matters only for starting; stopping is always allowed.
    if (run != f.player.running && f.frame - L.progress.lastRunFrame > t.runGap && (!run || f.player.stamina > t.runStamina)) {
        input.Press("Run");
        L.progress.lastRunFrame = f.frame;
    }
}

void TurnView(const Frame& f, const Intent& in, BotInput& input) {
    const float sens = std::max(f.player.lookSensitivity, 0.01f);
    const float maxStep = f.tuning.eyes.turnRate * f.dt;
    const float yawStep = std::clamp(WrapAngle(in.wantYaw - Yaw(f.player.forward)), -maxStep, maxStep);
    // Rounding can push the value just past 1, where asin gives NaN.
    const float pitchNow = glm::degrees(std::asin(std::clamp(f.player.look.y, -1.f, 1.f)));
    const float pitchStep = std::clamp(in.wantPitch - pitchNow, -maxStep, maxStep);
    // Turns degrees for this frame into an axis value by undoing sensitivity, the factor 2 and the
    // step. At 270 degrees a second and sensitivity 1, a full step gives 135 whatever the frame
    // length. A zero step clamps the turn to 0 and returns before the division.
    auto rate = [&](float degrees) { return std::abs(degrees) < 0.05f ? 0.f : degrees / (sens * 2.f * f.dt); };
    input.SetAxis("Mouse X", rate(yawStep));
    input.SetAxis("Mouse Y", rate(pitchStep));
}

void CheckProgress(const Frame& f, LevelState& L, const Intent& in) {
    const BotTuning& t = f.tuning;
    Progress& p = L.progress;
    const bool walking = glm::length(in.moveDir) > 0.f && !in.useTarget;
    // Progress is measured from the last noted position, not frame to frame, so slow movement
    // still adds up. Moving restarts the clock but keeps stuckCount; standing with nothing to use
    // clears it.
    if (!walking || Flat(f.pos, p.lastPos) > t.walking.stuckMove) {
        p.lastPos = f.pos;
        p.lastTime = f.now;
        if (!walking && !in.useTarget) p.stuckCount = 0;
        return;
    }
    if (f.now - p.lastTime <= t.walking.stuckSeconds) return;
    p.unstickUntil = f.now + t.walking.backOffSeconds;
    // Alternates sides: count 0 gives 1, count 1 gives -1.
    p.unstickSide = (p.stuckCount % 2 == 0) ? 1.f : -1.f;
    p.lastTime = f.now;
    L.way.nextPlan = 0.0;
    // The count is raised further down, hence the + 1: with 3 tries, the third failure marks the
    // cell.
    if (p.stuckCount + 1 >= t.walking.stuckCellTries && L.way.exploreCell >= 0) {
        // A place it cannot get to (furniture in the way): what it saw of it on the way will do.
        L.seen.seenCell[size_t(L.way.exploreCell)] = 1;
        L.way.exploreCell = -1;
    }
    // The increment comes first in the condition so that failures count even without a goal.
    if (++p.stuckCount >= t.walking.stuckGoalTries && L.way.goal) {
        L.way.ignoreUntil.emplace_back(L.way.goal, f.now + t.goals.giveUpSeconds);
        L.way.goal = 0;
        L.way.goalName.clear();
        p.stuckCount = 0;
    }
}

} // namespace dr::bot
