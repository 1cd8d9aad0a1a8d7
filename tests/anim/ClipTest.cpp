// Clip files: reading, sampling (interpolation and hold) and refusals.
#include <gtest/gtest.h>

#include "engine/anim/Clip.h"
#include "engine/core/Log.h"
#include "tests/anim/AnimTestUtil.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
// value. After a failure the caller still gets the clip, so tests check sizes before indexing.
Clip ParseOk(const std::string& json, const std::string& file = "clips/T.json") {
    Clip c;
    std::string error;
    EXPECT_TRUE(Clip::Parse(json, file, c, error)) << error;
    return c;
}

struct SampleCase {
    const char* name;
    const char* property;
    // The JSON key list: each key is its time followed by the values, with rotations given as
    // three angles in degrees.
    const char* keys;
    float time;
    std::vector<float> expected; // quaternions: x, y, z, w
};
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class ClipSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ClipSample, LinearBetweenKeysHeldOutside) {
    const SampleCase& c = GetParam();
    Clip clip = ParseOk(std::string(R"({"length": 2, "tracks": [{"path": "", "property": ")") + c.property +
                        R"(", "keys": )" + c.keys + "}]}");
    // Must stop the test on failure, since tracks[0] is read below.
    ASSERT_EQ(clip.tracks.size(), 1u);
    // Four floats hold the widest property, a colour or a quaternion. The -9 matches no expected
    // value, so a component that Sample leaves unwritten shows up as a failure.
    float v[4] = {-9, -9, -9, -9};
    clip.tracks[0].Sample(c.time, v);
    // Opposite signs of w mean that Sample returned the other form of the same rotation, so all
    // four parts are flipped before comparing. This needs an expected w other than 0, as the
    // rotation rows have.
    if (std::string(c.property) == "localRotation" && v[3] * c.expected[3] < 0.f) // q and -q: one rotation
        for (float& x : v) x = -x;
    // Runs over the expected values only, so a position row checks three components and an active
    // row one, ignoring the rest of the buffer.
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-4f) << "component " << i;
}

// A quaternion holds the sine of half the angle, so a 45 degree turn uses 22.5 degrees.
const float kHalf45 = std::sin(glm::radians(22.5f)); // quaternion of a 45 degree turn
// The first row is a quarter of the way between its keys: 2, 4 and -6 become 0.5, 1 and -1.5.
// FillAmount has its keys 2 s apart, so 0.5 s is also a quarter. ActiveStepsAtTheKey samples at
// 0.99 s, just before the key, where the value must still be 0 and not nearly 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipSample,
    ::testing::Values(
        SampleCase{"PositionBetweenKeys", "localPosition", "[[0, 0,0,0], [1, 2,4,-6]]", 0.25f, {0.5f, 1.f, -1.5f}},
        SampleCase{"PositionBeforeTheFirstKey", "localPosition", "[[0.5, 1,1,1], [1, 2,2,2]]", 0.1f, {1, 1, 1}},
        SampleCase{"PositionAfterTheLastKey", "localPosition", "[[0.5, 1,1,1], [1, 2,2,2]]", 1.9f, {2, 2, 2}},
        SampleCase{"ScaleWithOneKey", "localScale", "[[0, 1,1,1]]", 1.f, {1, 1, 1}},
        SampleCase{"RotationBetweenKeys", "localRotation", "[[0, 0,0,0], [1, 0,90,0]]", 0.5f,
                   {0, kHalf45, 0, std::cos(glm::radians(22.5f))}},
        // 350 -> 10 degrees goes the short way through 0
        SampleCase{"RotationTheShortWayThroughZero", "localRotation", "[[0, 0,350,0], [1, 0,10,0]]", 0.5f,
                   {0, 0, 0, 1}},
        SampleCase{"ActiveStepsAtTheKey", "active", "[[0, false], [1, true]]", 0.99f, {0}},
        SampleCase{"ActiveFromANumber", "active", "[[0, false], [1, 1]]", 1.f, {1}},
        SampleCase{"FillAmount", "image.fillAmount", "[[0, 0], [2, 1]]", 0.5f, {0.25f}},
        SampleCase{"ImageColor", "image.color", "[[0, 0,0,0,0], [1, 1,1,1,1]]", 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}},
        SampleCase{"TextColorOfThreeValuesHasAlphaOne", "text.color", "[[0, 1,0,0]]", 0.f, {1, 0, 0, 1}}),
    RowName());

// The events are written latest first, so reading "A" at the front proves the sort. The name comes
// from the file name unless the JSON gives one, as the last check shows, which also accepts a
// length of 0.
TEST(ClipParse, ReadsNameLoopAndEventsSortedByTime) {
    Clip a = ParseOk(R"({"length": 1, "loop": true, "events": [{"time": 0.8, "operation": "B"},
                        {"time": 0.2, "operation": "A"}]})",
                     "clips/DoorOpen.json");
    EXPECT_EQ(a.name, "DoorOpen");
    EXPECT_TRUE(a.loop);
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[0].operation, "A");
    EXPECT_EQ(ParseOk(R"({"name": "Open", "length": 0})").name, "Open");
}

struct BadCase {
    const char* name;
    const char* json;
    // Matched as a part of the error, so a row may leave out the file name and start at the place.
    const char* message; // expected text of the one message
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ClipRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(ClipRefused, OneMessageNamingFileAndPlace) {
    Clip c;
    std::string error;
    EXPECT_FALSE(Clip::Parse(GetParam().json, "clips/Bad.json", c, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Text that cannot be read is reported by line and column, here 1:14, just past the 13 characters
// given. Content errors give the path inside the JSON instead. The two large numbers differ in
// kind: 1e400 does not fit a double and fails while reading, while 1e39 fits a double but exceeds
// a float's maximum of about 3.4e38, so it is refused at its field.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipRefused,
    ::testing::Values(
        BadCase{"NotJson", "{\"length\": 1,", "clips/Bad.json:1:14: the file is not valid JSON"},
        BadCase{"NumberBeyondDouble", "{\"length\": 1e400}", "clips/Bad.json:1:12: the number 1e400 is outside the range of numbers"},
        BadCase{"NumberBeyondFloat", "{\"length\": 1e39}", "clips/Bad.json at /length: the number is too large"},
        BadCase{"NotAnObject", "[]", "clips/Bad.json at /: expected a clip object"},
        BadCase{"NoLength", R"({"loop": true})", "at /: a clip needs a length"},
        BadCase{"NegativeLength", R"({"length": -1})", "at /length: the length is in seconds and must not be negative"},
        BadCase{"UnknownField", R"({"length": 1, "speed": 2})", "at /speed: unknown clip field 'speed'"},
        BadCase{"LoopNotTrueOrFalse", R"({"length": 1, "loop": 1})", "at /loop: expected true or false"},
        BadCase{"UnknownProperty",
                R"({"length": 1, "tracks": [{"path": "A", "property": "colour", "keys": [[0, 1]]}]})",
                "at /tracks/0/property: unknown property 'colour'"},
        BadCase{"TrackWithoutAProperty", R"({"length": 1, "tracks": [{"path": "A", "keys": [[0, 1, 2, 3]]}]})",
                "at /tracks/0: a track needs a property"},
        BadCase{"TrackWithoutKeys", R"({"length": 1, "tracks": [{"property": "localPosition", "keys": []}]})",
                "at /tracks/0: a track needs at least one key"},
        BadCase{"KeyWithTooFewValues",
                R"({"length": 1, "tracks": [{"property": "localPosition", "keys": [[0, 1, 2, 3], [1, 1, 2]]}]})",
                "at /tracks/0/keys/1: a localPosition key needs the time and 3 values, got 2"},
        BadCase{"KeyTimesGoingBack",
                R"({"length": 1, "tracks": [{"property": "localScale", "keys": [[0.5, 1, 1, 1], [0.2, 1, 1, 1]]}]})",
                "at /tracks/0/keys/1/0: key times must not decrease"},
        BadCase{"KeyValueNotANumber",
                R"({"length": 1, "tracks": [{"property": "image.fillAmount", "keys": [[0, "full"]]}]})",
                "at /tracks/0/keys/0/1: expected a number, got a text"},
        BadCase{"EventOutsideTheClip", R"({"length": 1, "events": [{"time": 2, "operation": "Open"}]})",
                "at /events/0/time: an event time must be within the clip"},
        BadCase{"EventWithoutAnOperation", R"({"length": 1, "events": [{"time": 0.5}]})",
                "at /events/0: an event needs an operation"}),
    RowName());

// Loading reads real files, so unlike the parse tests this needs the fixture that writes clips.
class ClipLoad : public ClipFixture {};

TEST_F(ClipLoad, IsCachedAndRefusesPathsOutsideAssets) {
    std::string path = WriteClip("Spin", R"({"length": 1})");
    std::string error;
    auto a = Clip::Load(path, error);
    ASSERT_TRUE(a) << error;
    // The second load must return the very same clip and not an equal copy, so players that name
    // one file share it.
    EXPECT_EQ(Clip::Load(path, error), a);
    // Refused for its form, with a message of its own: the path climbs out of the assets folder,
    // whether or not such a file exists.
    EXPECT_FALSE(Clip::Load("../etc/passwd", error));
    EXPECT_NE(error.find("not a path inside the assets folder"), std::string::npos);
    EXPECT_FALSE(Clip::Load("clips/Missing.json", error));
    // The same string served the call before, so this also shows that a new failure puts its own
    // message there.
    EXPECT_NE(error.find("cannot read 'clips/Missing.json'"), std::string::npos) << error;
}

} // namespace
} // namespace dr::test
