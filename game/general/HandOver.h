#pragma once
// The keys of the store under which a level hands its run's result to the menu: the level's end
// panel writes them, the menu books the result once and clears the flag, and the program's
// summary reads what was booked. One place for their spelling.
namespace dr::handover {

// 1 while a run's result waits for the menu to book it, 0 once booked.
inline constexpr const char* kReturnFromGame = "ReturnFromGame";
// The XP the run earned, as the menu books it.
inline constexpr const char* kPlusXp = "PLUS_XP";

} // namespace dr::handover
