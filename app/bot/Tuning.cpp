/*
 * Moves the autoplayer's tuning numbers between JSON text and the BotTuning struct. One table ties
 * each JSON group and key to a member and its range, and both reading and writing walk that table,
 * so the two directions agree on names. Reading is all or nothing: a scratch struct is filled and
 * checked, and the caller's struct is replaced only once the whole text has passed.
 */
#include "app/bot/Tuning.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "engine/data/Assets.h"

namespace dr {

namespace {

// One number of the tuning: where it goes in the file and in the struct, and its range.
struct Field {
    // Group and key are the two levels of the JSON: group "eyes" with key "turnRate" is read from
    // {"eyes": {"turnRate": ...}}.
    const char* group;
    const char* key;
    // Points into the BotTuning given to Fields, so a Field is good only while that struct lives.
    // Which pointer it holds also tells the type: int* asks for a whole number, float* takes a
    // fraction too.
    std::variant<float*, int*> value;
    // Both ends are allowed values.
    double min, max;
};

// Takes the struct by reference because the rows keep pointers to its members. A new tuning number
// needs a row here: without one its key is refused as unknown and TuningText leaves it out. With
// one, every tuning file must hold it, since a listed key that is absent is an error. Row order is
// also the order in which values are checked and written.
std::vector<Field> Fields(BotTuning& t) {
    return {
        {"eyes", "turnRate", &t.eyes.turnRate, 0, 1000},
        {"eyes", "aimTolerance", &t.eyes.aimTolerance, 0, 1000},
        {"eyes", "viewHalfAngle", &t.eyes.viewHalfAngle, 0, 1000},
        {"eyes", "sightRange", &t.eyes.sightRange, 0, 1000},
        {"eyes", "lookRange", &t.eyes.lookRange, 0, 1000},
        {"eyes", "lookEvery", &t.eyes.lookEvery, 0, 1000},
        {"eyes", "viewEdge", &t.eyes.viewEdge, 0, 1},
        {"eyes", "brushPast", &t.eyes.brushPast, 0, 1000},
        {"eyes", "walkPitch", &t.eyes.walkPitch, -90, 90},
        {"eyes", "lookRoundPitch", &t.eyes.lookRoundPitch, -90, 90},
        {"eyes", "lookRoundRate", &t.eyes.lookRoundRate, 0, 1000},
        {"eyes", "roomInside", &t.eyes.roomInside, 0, 1000},
        {"ears", "nearRange", &t.ears.nearRange, 0, 1000},
        {"ears", "stepsRange", &t.ears.stepsRange, 0, 1000},
        {"ears", "walkingSpeed", &t.ears.walkingSpeed, 0, 1000},
        {"ears", "otherFloor", &t.ears.otherFloor, 0, 1000},
        {"ears", "heardMemory", &t.ears.heardMemory, 0, 1000},
        {"enemies", "fleeDistance", &t.enemies.fleeDistance, 0, 1000},
        {"enemies", "fleeMemory", &t.enemies.fleeMemory, 0, 1000},
        {"enemies", "avoidRadius", &t.enemies.avoidRadius, 0, 1000},
        {"enemies", "avoidMemory", &t.enemies.avoidMemory, 0, 1000},
        {"enemies", "firstSpeed", &t.enemies.firstSpeed, 0, 1000},
        {"enemies", "watchSeconds", &t.enemies.watchSeconds, 0, 1000},
        {"flight", "replanSeconds", &t.flight.replanSeconds, 0, 1000},
        {"flight", "nearest", &t.flight.nearest, 0, 1000},
        {"flight", "farthest", &t.flight.farthest, 0, 1000},
        {"flight", "passBy", &t.flight.passBy, 0, 1000},
        {"flight", "passByShare", &t.flight.passByShare, 0, 1},
        {"flight", "unreachable", &t.flight.unreachable, 0, 1000},
        {"flight", "ownWayWeight", &t.flight.ownWayWeight, 0, 1},
        {"flight", "clearanceCap", &t.flight.clearanceCap, 0, 1000},
        {"flight", "hiddenBonus", &t.flight.hiddenBonus, 0, 1000},
        {"flight", "leaveTrapBonus", &t.flight.leaveTrapBonus, 0, 1000},
        {"flight", "deadEndPenalty", &t.flight.deadEndPenalty, 0, 1000},
        {"flight", "ductPenalty", &t.flight.ductPenalty, 0, 1000},
        {"flight", "ductTrapPenalty", &t.flight.ductTrapPenalty, 0, 1000},
        {"flight", "runSpeed", &t.flight.runSpeed, 0, 1000},
        {"flight", "ductBend", &t.flight.ductBend, 0, 1000},
        {"flight", "crawlSpeed", &t.flight.crawlSpeed, 0, 1000},
        {"flight", "ductMargin", &t.flight.ductMargin, 0, 1000},
        {"flight", "catchUp", &t.flight.catchUp, 0, 1000},
        {"flight", "pocketReach", &t.flight.pocketReach, 0, 1000},
        {"flight", "pocketCells", &t.flight.pocketCells, 1, 10000},
        {"flight", "pocketPenalty", &t.flight.pocketPenalty, 0, 1000},
        {"flight", "keepBonus", &t.flight.keepBonus, 0, 1000},
        {"flight", "keepRadius", &t.flight.keepRadius, 0, 1000},
        {"flight", "corneredDistance", &t.flight.corneredDistance, 0, 1000},
        {"flight", "corneredScore", &t.flight.corneredScore, 0, 1000},
        {"flight", "roundSide", &t.flight.roundSide, 0, 1000},
        {"flight", "roundClearance", &t.flight.roundClearance, 0, 1000},
        {"flight", "hideDistance", &t.flight.hideDistance, 0, 1000},
        {"flight", "retreatSeconds", &t.flight.retreatSeconds, 0, 1000},
        {"doors", "onTheWay", &t.doors.onTheWay, 0, 1000},
        {"doors", "reachExtra", &t.doors.reachExtra, 0, 1000},
        {"doors", "stopShort", &t.doors.stopShort, 0, 1000},
        {"doors", "leafProbe", &t.doors.leafProbe, 0, 1000},
        {"doors", "jamb", &t.doors.jamb, 0, 1000},
        {"doors", "leafHalfWidth", &t.doors.leafHalfWidth, 0, 1000},
        {"doors", "leafClearance", &t.doors.leafClearance, 0, 1000},
        {"doors", "waitRadius", &t.doors.waitRadius, 0, 1000},
        {"doors", "triggerAlong", &t.doors.triggerAlong, 0, 1000},
        {"doors", "triggerOut", &t.doors.triggerOut, 0, 1000},
        {"doors", "waitSeconds", &t.doors.waitSeconds, 0, 1000},
        {"doors", "reenterAfter", &t.doors.reenterAfter, 0, 1000},
        {"doors", "insideAlong", &t.doors.insideAlong, 0, 1000},
        {"doors", "insideOut", &t.doors.insideOut, 0, 1000},
        {"goals", "reach", &t.goals.reach, 0, 1000},
        {"goals", "cellReach", &t.goals.cellReach, 0, 1000},
        {"goals", "replanSeconds", &t.goals.replanSeconds, 0, 1000},
        {"goals", "unseenTries", &t.goals.unseenTries, 1, 10000},
        {"goals", "unseenCost", &t.goals.unseenCost, 0, 1000},
        {"goals", "otherRoomCost", &t.goals.otherRoomCost, 0, 1000},
        {"goals", "otherFloorCost", &t.goals.otherFloorCost, 0, 1000},
        {"goals", "pressesBeforeGivingUp", &t.goals.pressesBeforeGivingUp, 1, 10000},
        {"goals", "pressEvery", &t.goals.pressEvery, 0, 1000},
        {"goals", "giveUpSeconds", &t.goals.giveUpSeconds, 0, 1000},
        {"walking", "cornerReached", &t.walking.cornerReached, 0, 1000},
        {"walking", "cornerPassed", &t.walking.cornerPassed, 0, 1000},
        {"walking", "otherFloor", &t.walking.otherFloor, 0, 1000},
        {"walking", "turnFirst", &t.walking.turnFirst, 0, 1000},
        {"walking", "turnSlow", &t.walking.turnSlow, 0, 1000},
        {"walking", "stuckSeconds", &t.walking.stuckSeconds, 0, 1000},
        {"walking", "stuckMove", &t.walking.stuckMove, 0, 1000},
        {"walking", "backOffSeconds", &t.walking.backOffSeconds, 0, 1000},
        {"walking", "backOffSpeed", &t.walking.backOffSpeed, 0, 1000},
        {"walking", "stuckCellTries", &t.walking.stuckCellTries, 1, 10000},
        {"walking", "stuckGoalTries", &t.walking.stuckGoalTries, 1, 10000},
        {"walking", "crouchGap", &t.walking.crouchGap, 1, 10000},
        {"walking", "runGap", &t.walking.runGap, 1, 10000},
        {"walking", "runStamina", &t.walking.runStamina, 0, 1000},
        {"walking", "ductAhead", &t.walking.ductAhead, 0, 1000},
        {"walking", "ductAheadFar", &t.walking.ductAheadFar, 0, 1000},
        {"walking", "dragFrames", &t.walking.dragFrames, 1, 10000},
        {"menu", "settleFrames", &t.menu.settleFrames, 1, 10000},
        {"menu", "tapGap", &t.menu.tapGap, 1, 10000},
        {"menu", "quitAfter", &t.menu.quitAfter, 1, 10000},
        {"menu", "panelGap", &t.menu.panelGap, 1, 10000},
        {"menu", "introFrames", &t.menu.introFrames, 1, 10000},
        {"menu", "introGap", &t.menu.introGap, 1, 10000},
    };
}

// The wording for error messages, such as "a number in [0, 1000]" or "a whole number in [1,
// 10000]".
std::string Range(const Field& f) {
    char text[96];
    std::snprintf(text, sizeof text, "%s in [%g, %g]", std::holds_alternative<int*>(f.value) ? "a whole number" : "a number",
                  f.min, f.max);
    return text;
}

} // namespace

// On failure it returns false with the first problem in `error` and leaves `out` as it was.
// `source` only labels the messages. The returns use the comma operator: the message is assigned
// first, then false is returned.
bool ParseTuning(const std::string& text, const std::string& source, BotTuning& out, std::string& error) {
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // line turns into an ordinary error.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return error = source + ": not a JSON object", false;
    BotTuning t;
    // These rows point into the local `t`, so writing through them below fills `t` and not `out`.
    const std::vector<Field> fields = Fields(t);
    // Nothing unknown: a misspelt key would otherwise leave its number at the default unseen.
    for (const auto& [group, values] : j.items()) {
        // Must hold before the lookups further down, which index into each group as an object.
        if (!values.is_object()) return error = source + ": " + group + ": must be an object of numbers", false;
        for (const auto& [key, value] : values.items()) {
            bool known = false;
            // Group and key have to match in the same row: "reach" is known under "goals", but
            // "eyes.reach" is refused.
            for (const Field& f : fields) known = known || (group == f.group && key == f.key);
            if (!known) return error = source + ": " + group + "." + key + ": not a tuning key", false;
        }
    }
    for (const Field& f : fields) {
        const std::string name = std::string(f.group) + "." + f.key;
        // Asks with contains first because operator[] on a non-const JSON object would add an
        // absent key as null. The message would then complain of a wrong value where the key is
        // simply not there.
        if (!j.contains(f.group) || !j[f.group].contains(f.key)) return error = source + ": " + name + ": missing", false;
        const nlohmann::json& v = j[f.group][f.key];
        const bool whole = std::holds_alternative<int*>(f.value);
        // The library tells whole numbers by how they are written: for an int field 3 passes and
        // 3.0 does not. Strings and booleans fail for both types.
        if (!v.is_number() || (whole && !v.is_number_integer())) return error = source + ": " + name + ": must be " + Range(f), false;
        const double d = v.get<double>();
        // The finite test is needed beside the range, as a NaN compares false with both ends and
        // would slip through. Passing the range also means that the int conversion below cannot
        // overflow, with the table's limits of at most 10000.
        if (!std::isfinite(d) || d < f.min || d > f.max) return error = source + ": " + name + ": must be " + Range(f), false;
        if (whole) *std::get<int*>(f.value) = v.get<int>();
        else *std::get<float*>(f.value) = float(d);
    }
    // What the numbers mean together.
    if (t.flight.nearest >= t.flight.farthest) return error = source + ": flight.nearest must be below flight.farthest", false;
    // Equal values pass here, unlike nearest and farthest above, where 5 and 5 is refused.
    if (t.walking.cornerReached > t.walking.cornerPassed)
        return error = source + ": walking.cornerReached must not be above walking.cornerPassed", false;
    // Reached only when every row has been filled and the pairs agree.
    out = t;
    return true;
}

// Reads the tuning through Assets. A failed read returns at once, before any parsing, and `out` is
// not touched.
bool LoadTuning(BotTuning& out, std::string& error) {
    std::string text;
    if (!Assets::ReadText("bot/tuning.json", text, error)) return false;
    // The path is passed again as the label, so a message reads like "bot/tuning.json:
    // eyes.turnRate: missing".
    return ParseTuning(text, "bot/tuning.json", out, error);
}

std::string TuningText(const BotTuning& tuning) {
    // Fields needs a struct it may point into for writing, so the const argument is copied first.
    BotTuning t = tuning;
    // The ordered kind keeps keys as they are inserted, so the text follows the table. The plain
    // json type would sort them by name.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const Field& f : Fields(t)) {
        // Ints are written without a decimal point, which ParseTuning demands when it reads them
        // back. Floats are rounded to four decimals: 0.1f widens to about 0.1000000015 and is
        // written as 0.1, while anything finer, such as 0.00004, becomes 0. The first key of a
        // group creates that group's object.
        if (std::holds_alternative<int*>(f.value)) j[f.group][f.key] = *std::get<int*>(f.value);
        else j[f.group][f.key] = std::round(double(*std::get<float*>(f.value)) * 1e4) / 1e4; // as written, not float noise
    }
    return j.dump(2) + "\n";
}

} // namespace dr
