// The autoplayer's tuning file: the shipped one holds the defaults; a bad one is refused with a
// message naming the key and what is wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/bot/Tuning.h"
#include "engine/core/TextFile.h"

namespace dr::test {
namespace {

// Passes tuning values through text and back, and feeds the parser damaged copies of that text.
// TuningText is the common yardstick: it turns the defaults into text that is compared with the
// loaded file's, read back, or altered one place at a time, so no second list of the settings is
// kept here. ParseTuning answers with a bool and fills the error string on refusal, putting the
// file name it was given in front.
TEST(BotTuningTest, TheShippedFileReadsAsTheDefaults) {
    BotTuning shipped;
    shipped.flight.nearest = -1.f; // so a file not read shows
    std::string error;
    ASSERT_TRUE(LoadTuning(shipped, error)) << error;
    EXPECT_EQ(TuningText(shipped), TuningText(BotTuning{}));
}

TEST(BotTuningTest, WhatWasWrittenReadsBackTheSame) {
    BotTuning t;
    t.flight.pocketCells = 9;
    // 123.5 has an exact binary form, so the plain equality below holds as long as the text keeps
    // its digits.
    t.eyes.turnRate = 123.5f;
    BotTuning back;
    std::string error;
    ASSERT_TRUE(ParseTuning(TuningText(t), "t.json", back, error)) << error;
    EXPECT_EQ(back.flight.pocketCells, 9);
    EXPECT_EQ(back.eyes.turnRate, 123.5f);
}

TEST(BotTuningTest, ABadFileIsRefusedWithWhatIsWrongAndNothingTaken) {
    // Each row changes the good file one way.
    struct Row {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        const char* message;
    };
    // The misspelt key is added beside the right one, so the extra key is the only fault in that
    // row. In the last row 30 passes the range check and fails only against the default of
    // flight.farthest, so the row needs that default to be no more than 30.
    const Row rows[] = {
        {"a key missing", [](nlohmann::json& j) { j["flight"].erase("nearest"); }, "t.json: flight.nearest: missing"},
        {"a group missing", [](nlohmann::json& j) { j.erase("menu"); }, "t.json: menu.settleFrames: missing"},
        {"a misspelt key", [](nlohmann::json& j) { j["eyes"]["turnrate"] = 100; }, "t.json: eyes.turnrate: not a tuning key"},
        {"a text", [](nlohmann::json& j) { j["eyes"]["turnRate"] = "fast"; }, "t.json: eyes.turnRate: must be a number in [0, 1000]"},
        {"below its range", [](nlohmann::json& j) { j["doors"]["jamb"] = -1; }, "t.json: doors.jamb: must be a number in [0, 1000]"},
        {"a fraction of frames", [](nlohmann::json& j) { j["walking"]["runGap"] = 2.5; },
         "t.json: walking.runGap: must be a whole number in [1, 10000]"},
        {"a group not an object", [](nlohmann::json& j) { j["goals"] = 3; }, "t.json: goals: must be an object of numbers"},
        {"nearest beyond farthest", [](nlohmann::json& j) { j["flight"]["nearest"] = 30; },
         "t.json: flight.nearest must be below flight.farthest"},
    };
    const nlohmann::json good = nlohmann::json::parse(TuningText(BotTuning{}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, or one row's damage would still be there in the next.
        nlohmann::json j = good;
        row.change(j);
        BotTuning out;
        // A marker that a refused parse must not overwrite, even where the eyes group itself is
        // good, as when only menu is missing.
        out.eyes.turnRate = 1.f;
        std::string error;
        EXPECT_FALSE(ParseTuning(j.dump(), "t.json", out, error));
        EXPECT_EQ(error, row.message);
        EXPECT_EQ(out.eyes.turnRate, 1.f) << "untouched";
    }
    // Text cut off after a colon cannot be made by changing a parsed object, so it is tried
    // outside the table.
    BotTuning out;
    std::string error;
    EXPECT_FALSE(ParseTuning("{\"eyes\": ", "t.json", out, error));
    EXPECT_EQ(error, "t.json: not a JSON object");
}

} // namespace
} // namespace dr::test
