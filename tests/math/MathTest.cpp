// The rotation helpers, as the enemies' turning and sight use them.
#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace dr {
namespace {

TEST(MathTest, AngleBetweenRotations) {
    EXPECT_NEAR(AngleBetween(kIdentity, FromEuler({0, 90, 0})), 90.f, 1e-3f);
    // The yaws differ by 340 degrees one way and 20 the other.
    EXPECT_NEAR(AngleBetween(FromEuler({0, 10, 0}), FromEuler({0, 350, 0})), 20.f, 1e-3f) << "shorter way";
    // The dot of the two quaternions is the cosine of half the angle, here 0.005 degrees, so
    // practically 1; the exact comparison needs such tiny angles to become zero.
    EXPECT_EQ(AngleBetween(kIdentity, FromEuler({0, 0.01f, 0})), 0.f) << "below the 0.999999 threshold";
    Quat q = FromEuler({0, 30, 0});
    // Their dot is -1, which would read as 360 degrees if its sign were kept.
    EXPECT_NEAR(AngleBetween(q, -q), 0.f, 1e-3f) << "q and -q are the same rotation";
}

TEST(MathTest, RotateTowardsStepsAtMostTheGivenAngle) {
    Quat from = kIdentity, to = FromEuler({0, 90, 0});
    EXPECT_NEAR(AngleBetween(RotateTowards(from, to, 30.f), from), 30.f, 1e-2f);
    EXPECT_NEAR(AngleBetween(RotateTowards(from, to, 500.f), to), 0.f, 1e-3f);
    // With no angle left to turn, a step divided by that angle must not yield NaN, which would
    // fail this check.
    EXPECT_NEAR(AngleBetween(RotateTowards(to, to, 5.f), to), 0.f, 1e-4f);
}

TEST(MathTest, LookRotationFacesTheDirectionWithWorldUp) {
    Quat q = LookRotation({1, 0, 0});
    Vec3 f = q * kForward, u = q * kUp;
    EXPECT_NEAR(f.x, 1.f, 1e-5f);
    EXPECT_NEAR(u.y, 1.f, 1e-5f);
    // Forward is parallel to world up here, so their cross product gives no right axis.
    Quat down = LookRotation({0, -1, 0});
    EXPECT_NEAR((down * kForward).y, -1.f, 1e-5f) << "straight down still gives a rotation";
    EXPECT_NEAR(AngleBetween(LookRotation({0, 0, 0}), kIdentity), 0.f, 1e-5f);
}

TEST(MathTest, DampTowardsNeverOvershootsAndGetsMostOfTheWay) {
    float v = 0.f;
    // Twelve frames of 1/60 add up to 0.2 seconds, the same as the third argument.
    for (int i = 0; i < 12; ++i) v = DampTowards(v, 1.f, 0.2f, 1.f / 60.f);
    EXPECT_GT(v, 0.9f);
    EXPECT_LE(v, 1.f);
    EXPECT_EQ(DampTowards(0.f, 1.f, 0.2f, 100.f), 1.f);
    // A zero time lands on the target in one step.
    EXPECT_EQ(DampTowards(0.3f, 1.f, 0.f, 0.01f), 1.f);
}

} // namespace
} // namespace dr
