// Level plans: parse arbitrary bytes as a plan and build what the level gives physics and
// navigation from it.
#include "engine/level/LevelPlan.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    dr::LevelPlan plan;
    std::string error;
    if (!dr::ParseLevelPlan(std::string_view(reinterpret_cast<const char*>(data), size), "levels/fuzz.plan", plan, error))
        return 0;
    dr::NavSource nav = plan.BuildNavSource();
    int column = 0, row = 0;
    for (const dr::LevelRoom& room : plan.rooms) plan.CellOf(room.Centre(), column, row);
    (void)nav;
    return 0;
}
