#pragma once
// Private to engine/level: what the level plan parser and the mesh builder share.
#include <optional>
#include <string_view>

#include "engine/level/LevelPlan.h"

namespace dr::level_detail {

enum class Side { North, East, South, West };
inline constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};

inline const char* SideName(Side s) {
    switch (s) {
    case Side::North: return "north";
    case Side::East: return "east";
    case Side::South: return "south";
    case Side::West: return "west";
    }
    return "?";
}
// Grid step toward a side: north is the previous row.
inline int SideDc(Side s) { return s == Side::East ? 1 : s == Side::West ? -1 : 0; }
inline int SideDr(Side s) { return s == Side::South ? 1 : s == Side::North ? -1 : 0; }
inline Vec3 SideDir(Side s) {
    return Vec3(static_cast<float>(SideDc(s)), 0.f, static_cast<float>(-SideDr(s)));
}
inline float SideYaw(Side s) {
    switch (s) {
    case Side::North: return 0.f;
    case Side::East: return 90.f;
    case Side::South: return 180.f;
    case Side::West: return 270.f;
    }
    return 0.f;
}
inline Side Opposite(Side s) {
    switch (s) {
    case Side::North: return Side::South;
    case Side::East: return Side::West;
    case Side::South: return Side::North;
    case Side::West: return Side::East;
    }
    return s;
}
inline std::optional<Side> SideFromName(std::string_view s) {
    for (Side side : kSides)
        if (s == SideName(side)) return side;
    return std::nullopt;
}

// Fills the plan's floor, ceiling and wall meshes from its parsed grid and doors.
void BuildLevelMeshes(LevelPlan& plan);

} // namespace dr::level_detail
