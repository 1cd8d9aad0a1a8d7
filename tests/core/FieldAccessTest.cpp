// Registered fields reached by name with a typed value: every kind, conversions, refusals, and
// clip tracks that drive a component field.
#include <gtest/gtest.h>

#include "engine/core/Registry.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {

// Sets and reads component fields by their registered names, with a FieldValue carrying the value
// whatever its kind. Tuned offers fields of many kinds, and DR_REGISTER ties each to the name that
// SetField and GetField look up. The table test sets one field per row, then reads it back or
// checks the refusal. The FieldRefs tests link several components through handles, then destroy
// targets to see what the handles report. A target must exist before a handle to it is made, so
// each scene is filled in Open first.
struct Tuned : Component {
    bool flag = false;
    int count = 0;
    // Narrower than the int it is set from, so the range of the field's own type counts: 255 fits
    // and 256 is refused rather than wrapped to 0.
    uint8_t small = 0;
    float speed = 0.f;
    Vec3 offset{0.f};
    Color tint{1.f};
    Quat turn{1.f, 0.f, 0.f, 0.f};
    std::string label;
    // A raw pointer cannot tell that its object has been destroyed, while the Ref below can. By
    // name both are set with a Ref<Object>.
    Object* target = nullptr;
    Ref<Object> weakTarget;
    Ref<Tuned> partner;
    std::vector<int> ids;
};

// Shares only the Component base with Tuned, so a handle to it must be refused by a field that
// holds a Tuned.
struct Other : Component {};

DR_REGISTER(Tuned, c) {
    c.Field("flag", &Tuned::flag);
    c.Field("count", &Tuned::count);
    c.Field("small", &Tuned::small);
    c.Field("speed", &Tuned::speed);
    c.Field("offset", &Tuned::offset);
    c.Field("tint", &Tuned::tint);
    c.Field("turn", &Tuned::turn);
    c.Field("label", &Tuned::label);
    c.Field("target", &Tuned::target);
    c.Field("weakTarget", &Tuned::weakTarget);
    c.Field("partner", &Tuned::partner);
    c.Field("ids", &Tuned::ids);
}
DR_REGISTER(Other, c) {}

namespace {

struct SetCase {
    const char* name;
    const char* field;
    FieldValue value;
    // Kept apart from value because a set may convert: the int 3 put into speed reads back as the
    // float 3.
    FieldValue expected; // monostate: the set is refused
    const char* error;   // part of the refusal message
};

class FieldAccess : public EngineFixture, public ::testing::WithParamInterface<SetCase> {};

TEST_P(FieldAccess, SetThenGetByName) {
    const SetCase& c = GetParam();
    Tuned* t = nullptr;
    Open([&](Scene& s) { t = s.CreateObject("T")->AddComponent<Tuned>(); });
    std::string error;
    bool ok = SetField(*t, c.field, c.value, &error);
    // A refused row ends here, and its error is matched as a part, so a row may give just the
    // telling words of the message.
    if (std::holds_alternative<std::monostate>(c.expected)) {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(ok) << error;
    FieldValue back;
    ASSERT_TRUE(GetField(*t, c.field, back));
    if (auto* q = std::get_if<Quat>(&back)) {
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        // Its absolute value near 1 accepts both, and rounding as well.
        EXPECT_NEAR(std::abs(glm::dot(*q, std::get<Quat>(c.expected))), 1.f, 1e-5f);
        return;
    }
    // Variants are equal only if they hold the same kind as well as the same value, so an int 3
    // read back from speed would fail against 3.f.
    EXPECT_TRUE(back == c.expected);
}

// An empty {} in the expected place is the monostate that marks a refusal. The row names become
// test names, which GoogleTest wants unique and made of letters and digits, hence no spaces in
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldAccess,
    ::testing::Values(
        SetCase{"Bool", "flag", true, true, ""},
        SetCase{"Int", "count", -12, -12, ""},
        SetCase{"IntTypeRange", "small", 255, 255, ""},
        SetCase{"IntOutOfTypeRange", "small", 256, {}, "out of its range"},
        SetCase{"IntFromFractionRefused", "count", 1.5f, {}, "Tuned.count: the field holds an integer"},
        SetCase{"Float", "speed", 2.5f, 2.5f, ""},
        SetCase{"FloatFromInt", "speed", 3, 3.f, ""},
        SetCase{"Vector", "offset", Vec3(1, 2, 3), Vec3(1, 2, 3), ""},
        SetCase{"VectorOfAnotherWidth", "offset", Vec2(1, 2), {}, "of another width"},
        SetCase{"Colour", "tint", Vec4(0.5f, 0, 0, 1), Vec4(0.5f, 0, 0, 1), ""},
        SetCase{"RotationFromEuler", "turn", Vec3(0, 90, 0), FromEuler(Vec3(0, 90, 0)), ""},
        SetCase{"Text", "label", std::string("Hall"), std::string("Hall"), ""},
        SetCase{"TextFromNumberRefused", "label", 4, {}, "holds a text"},
        SetCase{"ListIsNotOneValue", "ids", 1, {}, "not set as one value"},
        SetCase{"UnknownField", "colour", 1, {}, "Tuned has no field 'colour'"}),
    [](const auto& info) { return std::string(info.param.name); });

class FieldRefs : public EngineFixture {};

TEST_F(FieldRefs, ByNameCheckTheClassAndClear) {
    Tuned *a = nullptr, *b = nullptr;
    Other* o = nullptr;
    Open([&](Scene& s) {
        a = s.CreateObject("A")->AddComponent<Tuned>();
        b = s.CreateObject("B")->AddComponent<Tuned>();
        o = s.CreateObject("O")->AddComponent<Other>();
    });
    std::string error;
    // The handle is passed as a Ref to the base class, so the compiler cannot check the fit;
    // SetField looks at the component itself and takes b but not o.
    ASSERT_TRUE(SetField(*a, "partner", Ref<Component>(b), &error)) << error;
    EXPECT_EQ(a->partner.Get(), b);
    EXPECT_FALSE(SetField(*a, "partner", Ref<Component>(o), &error));
    EXPECT_NE(error.find("holds a Tuned, not a Other"), std::string::npos) << error;
    EXPECT_EQ(a->partner.Get(), b); // a refused set leaves the field as it was

    ASSERT_TRUE(SetField(*a, "target", Ref<Object>(&b->GetObject()), &error)) << error;
    ASSERT_TRUE(SetField(*a, "weakTarget", Ref<Object>(&b->GetObject()), &error)) << error;
    Ref<Object> read;
    ASSERT_TRUE(GetField(*a, "target", read));
    EXPECT_EQ(read.Get(), &b->GetObject());

    // As a value to set, the empty FieldValue means no target and clears the handle.
    ASSERT_TRUE(SetField(*a, "partner", FieldValue{}, &error)) << error; // none
    EXPECT_EQ(a->partner.Get(), nullptr);

    float speed = -1.f;
    EXPECT_TRUE(GetField(*a, "speed", speed));
    std::string wrong;
    // The typed get does not convert: a float field asked for as a string returns false.
    EXPECT_FALSE(GetField(*a, "speed", wrong)); // typed get of another kind
    EXPECT_FALSE(GetField(*a, "nothing", speed));
}

} // namespace
} // namespace dr::test

namespace dr::test {
namespace {

// Handles held across frames say "gone" once their target is destroyed, read through a field by
// name or directly, and lists of handles skip the gone ones.
TEST_F(FieldRefs, DestroyedTargetReadsAsGone) {
    Tuned *a = nullptr, *b = nullptr, *c = nullptr;
    Open([&](Scene& s) {
        a = s.CreateObject("A")->AddComponent<Tuned>();
        b = s.CreateObject("B")->AddComponent<Tuned>();
        c = s.CreateObject("C")->AddComponent<Tuned>();
    });
    ASSERT_TRUE(SetField(*a, "partner", Ref<Component>(b)));
    ASSERT_TRUE(SetField(*a, "weakTarget", Ref<Object>(&b->GetObject())));
    // Made while b and c both live; the list is not touched again, so index 1 stays c whatever is
    // destroyed.
    std::vector<Ref<Tuned>> list = RefsTo(std::vector<Tuned*>{b, c});

    scene().Destroy(&b->GetObject()); // at the end of the frame
    // Destroy only books the removal, so the handle still finds b until a frame has run.
    EXPECT_EQ(a->partner.Get(), b);
    Frames(1);
    EXPECT_TRUE(a->partner.IsGone());
    EXPECT_EQ(a->partner.Get(), nullptr);
    EXPECT_TRUE(a->weakTarget.IsGone());
    FieldValue read;
    // The read succeeds even though the target is gone, since the field itself exists. A caller
    // has to test the handle, not just the returned bool.
    ASSERT_TRUE(GetField(*a, "partner", read));
    EXPECT_EQ(std::get<Ref<Component>>(read).Get(), nullptr);
    // Alive gives a new vector of plain pointers without b and leaves the list of handles at its
    // full length.
    EXPECT_EQ(Alive(list), std::vector<Tuned*>{c});

    scene().DestroyNow(c); // a component alone, at once
    // No frame runs in between: DestroyNow takes effect before it returns.
    EXPECT_TRUE(list[1].IsGone());
    EXPECT_TRUE(Alive(list).empty());
}

} // namespace
} // namespace dr::test
