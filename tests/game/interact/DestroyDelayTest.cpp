// DestroyDelay: an object goes with its children once its delay of game time has passed.
#include <gtest/gtest.h>

#include "engine/core/Ref.h"
#include "game/interact/DestroyDelay.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class DestroyDelayTest : public EngineFixture {};

TEST_F(DestroyDelayTest, RemovesTheObjectWithItsChildrenAfterItsGameTime) {
    Object* o = nullptr;
    Open([&](Scene& s) {
        o = s.CreateObject("smoke");
        s.CreateObject("puff", o);
        o->AddComponent<DestroyDelay>()->destroyDelay = 0.5f;
    });
    Ref<Object> ref(o), child(o->Child(0));
    Frames(30); // 0.5 s of 1/60 steps: the wait began in frame 1's start, ends in frame 31
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_TRUE(ref.IsGone());
    EXPECT_TRUE(child.IsGone());
}

TEST_F(DestroyDelayTest, HoldsWhileTheTimeScaleIsZero) {
    Object* o = nullptr;
    Open([&](Scene& s) {
        o = s.CreateObject("smoke");
        o->AddComponent<DestroyDelay>()->destroyDelay = 0.1f;
    });
    Ref<Object> ref(o);
    engine.GetTime().timeScale = 0.f;
    Frames(600);
    EXPECT_TRUE(ref);
    engine.GetTime().timeScale = 1.f;
    Frames(10);
    EXPECT_TRUE(ref.IsGone());
}

} // namespace
} // namespace dr::test
