#pragma once
// What the designer overlay (F3, --debug-draw) shows of enemies, their patrol points and interact
// points; drawn by Enemy::OnDebugDraw, WayPoints::OnDebugDraw and EnemyInteractPoint::OnDebugDraw
// (EnemyDebugDraw.cpp).
#include "engine/math/Math.h"

namespace dr {

// The designer overlay's colours for enemies (EnemyDebugDraw.cpp): saturated, so they stand out
// from the dark level (and tests can find them).
namespace EnemyDebugColours {
inline const Color kCone{1.f, 0.85f, 0.1f, 1.f};       // the view cone (largest angle)
inline const Color kBlindCone{0.5f, 0.42f, 0.05f, 1.f}; // the blind cone straight ahead (smallest angle)
inline const Color kRaySees{1.f, 0.1f, 0.1f, 1.f};      // the sight ray reached the player
inline const Color kRayBlocked{0.6f, 0.6f, 0.6f, 1.f};  // the sight ray stopped on something else
inline const Color kPath{0.1f, 0.9f, 1.f, 1.f};
inline const Color kSearch{1.f, 0.2f, 1.f, 1.f};
inline const Color kInteract{1.f, 0.5f, 0.f, 1.f};     // the enemy's sweep, a free interact point
inline const Color kPointTaken{0.55f, 0.35f, 0.2f, 1.f}; // an interact point claimed before (never again)
inline const Color kPatrol{0.6f, 1.f, 0.6f, 1.f}; // label colours by state
inline const Color kChase{1.f, 0.3f, 0.3f, 1.f};
inline const Color kAction{1.f, 0.6f, 0.2f, 1.f};
inline const Color kKill{1.f, 0.f, 0.f, 1.f};
} // namespace EnemyDebugColours

} // namespace dr
