// The capsule character controller: walls, floors, sliding, steps, slopes, speed, crouching,
// and its presence in the world for triggers and ray casts.
#include <algorithm>
#include <cmath>

#include "PhysicsTestUtil.h"
#include "engine/physics/CharacterMotor.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

constexpr float kDt = 1.f / 60.f;
constexpr float kRadius = 0.5f;
constexpr float kHeight = 2.f;
constexpr float kTol = 1e-3f;

// Floor top at y = 0. The controller's object sits at the middle of its capsule.
class CharacterWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ClearHistory();
        m_floor = AddFloor(m_world);
    }
    CharacterMotor& Make(const Vec3& position) {
        MotorSettings settings;
        settings.height = kHeight;
        settings.radius = kRadius;
        settings.layer = 8;
        settings.user = Tag(42);
        m_cc = std::make_unique<CharacterMotor>(m_world, position, settings);
        return *m_cc;
    }
    // Walks with SimpleMove for `seconds`, tracking the lowest bottom and largest x reached.
    void Walk(const Vec3& velocity, float seconds, float dt = kDt) {
        int steps = int(std::lround(seconds / dt));
        for (int i = 0; i < steps; ++i) {
            m_cc->SimpleMove(velocity, dt);
            m_lowestBottom = std::min(m_lowestBottom, m_cc->Bottom().y);
            m_maxX = std::max(m_maxX, m_cc->Position().x);
        }
    }
    PhysicsWorld m_world;
    BodyId m_floor;
    std::unique_ptr<CharacterMotor> m_cc;
    float m_lowestBottom = 1e9f;
    float m_maxX = -1e9f;
};

TEST_F(CharacterWorld, FallsOntoTheFloorAndStandsOnIt) {
    CharacterMotor& cc = Make(Vec3(0, 4, 0));
    EXPECT_FALSE(cc.IsGrounded());
    Walk(Vec3(0), 2.f);
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_GE(m_lowestBottom, -kTol) << "never sinks into the floor";
    EXPECT_NEAR(cc.Bottom().y, cc.SkinWidth(), 0.01f);
    EXPECT_NEAR(cc.VerticalSpeed(), 0.f, 1e-6f);
    // Standing keeps it exactly there.
    float y = cc.Position().y;
    Walk(Vec3(0), 1.f);
    EXPECT_NEAR(cc.Position().y, y, 1e-4f);
    EXPECT_NEAR(glm::length(cc.Velocity()), 0.f, 0.01f);
}

TEST_F(CharacterWorld, WalksIntoAWallAndStops) {
    AddBox(m_world, {Vec3(3, 2, 0), Vec3(0.5f, 2, 5)}); // face at x = 2.5
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Walk(Vec3(5, 0, 0), 3.f);
    EXPECT_LE(m_maxX, 2.5f - kRadius + kTol) << "never passes into the wall";
    EXPECT_NEAR(cc.Position().x, 2.5f - kRadius - cc.SkinWidth(), 0.01f);
    EXPECT_LT(std::fabs(cc.Velocity().x), 0.1f) << "pushing into a wall achieves nothing";
    EXPECT_TRUE(cc.LastFlags() & kCollidedSides);
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_GE(m_lowestBottom, -kTol);
}

TEST_F(CharacterWorld, SlidesAlongAWallWhenMovingDiagonally) {
    AddBox(m_world, {Vec3(3, 2, 0), Vec3(0.5f, 2, 50)});
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    const float speed = 5.f;
    Vec3 diagonal = glm::normalize(Vec3(1, 0, 1)) * speed;
    Walk(diagonal, 2.f);
    EXPECT_LE(m_maxX, 2.5f - kRadius + kTol);
    // Along the wall at the full share of the speed parallel to it.
    EXPECT_NEAR(cc.Velocity().z, speed * std::sqrt(0.5f), 0.1f);
    EXPECT_NEAR(cc.Velocity().x, 0.f, 0.05f);
    EXPECT_GT(cc.Position().z, 6.f);
}

TEST_F(CharacterWorld, StopsInACornerWithoutJitter) {
    AddBox(m_world, {Vec3(3, 2, 0), Vec3(0.5f, 2, 5)});  // face x = 2.5
    AddBox(m_world, {Vec3(0, 2, 3), Vec3(5, 2, 0.5f)});  // face z = 2.5
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Walk(glm::normalize(Vec3(1, 0, 1)) * 5.f, 2.f);
    Vec3 p = cc.Position();
    EXPECT_LE(p.x, 2.f + kTol);
    EXPECT_LE(p.z, 2.f + kTol);
    Walk(glm::normalize(Vec3(1, 0, 1)) * 5.f, 0.5f);
    EXPECT_NEAR(glm::length(cc.Position() - p), 0.f, 0.01f);
}

struct FastCase {
    const char* name;
    Vec3 velocity;
    float dt;
    int steps;
};
void PrintTo(const FastCase& c, std::ostream* os) { *os << c.name; }

class FastMove : public CharacterWorld, public ::testing::WithParamInterface<FastCase> {};

// A 0.1-thick wall at x = 4 and a 0.05-thick floor at y = -20 under a hole, high speeds and big
// frame times: the capsule must end on the near side every time.
TEST_P(FastMove, DoesNotTunnel) {
    const FastCase& c = GetParam();
    m_world.DestroyBody(m_floor);
    AddBox(m_world, {Vec3(4, 0, 0), Vec3(0.05f, 200, 200)});
    AddBox(m_world, {Vec3(0, -20.025f, 0), Vec3(200, 0.025f, 200)});
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    for (int i = 0; i < c.steps; ++i) {
        cc.SimpleMove(c.velocity, c.dt);
        m_maxX = std::max(m_maxX, cc.Position().x);
        m_lowestBottom = std::min(m_lowestBottom, cc.Bottom().y);
    }
    EXPECT_LE(m_maxX, 3.95f - kRadius + kTol) << c.name;
    EXPECT_GE(m_lowestBottom, -20.f - kTol) << c.name;
    EXPECT_TRUE(cc.IsGrounded()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Character, FastMove,
    ::testing::Values(FastCase{"run at 100/s, 10 fps", {100, 0, 0}, 0.1f, 30},
                      FastCase{"1000/s, half-second frames", {1000, 0, 0}, 0.5f, 8},
                      FastCase{"slanting 300/s, one-second frames", {300, 0, 30}, 1.f, 5},
                      FastCase{"standing, one fall of 2 s", {0, 0, 0}, 2.f, 2},
                      FastCase{"normal frames, long fall", {20, 0, 0}, kDt, 240}),
    RowName());

TEST_F(CharacterWorld, ClimbsStepsUpToTheStepOffsetOnly) {
    AddBox(m_world, {Vec3(3, 0.125f, 0), Vec3(1, 0.125f, 5)});  // 0.25 tall: climbed
    AddBox(m_world, {Vec3(3, 0.25f, 8), Vec3(1, 0.25f, 1)});     // 0.5 tall: blocks
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Walk(Vec3(4, 0, 0), 0.75f);
    EXPECT_GT(cc.Position().x, 2.5f);
    EXPECT_NEAR(cc.Bottom().y, 0.25f + cc.SkinWidth(), 0.01f);
    EXPECT_TRUE(cc.IsGrounded());
    Walk(Vec3(4, 0, 0), 0.75f); // and down the far side
    EXPECT_GT(cc.Position().x, 5.f);
    EXPECT_NEAR(cc.Bottom().y, cc.SkinWidth(), 0.01f);

    cc.SetPosition(Vec3(0, 1.05f, 8));
    m_maxX = -1e9f;
    Walk(Vec3(4, 0, 0), 1.5f);
    EXPECT_LE(m_maxX, 2.f - kRadius + kTol);
}

struct SlopeCase {
    const char* name;
    float degrees;
    bool climbs;
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class Slope : public CharacterWorld, public ::testing::WithParamInterface<SlopeCase> {};

// A ramp rising along +X from x = 2; the controller walks at it for two seconds.
TEST_P(Slope, IsWalkableUpToTheSlopeLimit) {
    const SlopeCase& c = GetParam();
    float a = glm::radians(c.degrees);
    // A long thin box tilted about Z, its lower end buried under the floor at x = 2.
    float halfLength = 10.f;
    Vec3 centre(2 + halfLength * std::cos(a), halfLength * std::sin(a) - 0.5f * std::cos(a), 0);
    BodyDesc ramp;
    ramp.collider = Collider::Box(Vec3(halfLength, 0.5f, 5));
    ramp.position = centre;
    ramp.rotation = AngleAxis(c.degrees, Vec3(0, 0, 1)); // +X toward +Y
    ASSERT_TRUE(m_world.CreateBody(ramp).Valid());
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Walk(Vec3(3, 0, 0), 2.f);
    if (c.climbs) {
        EXPECT_GT(cc.Bottom().y, 1.f) << c.degrees;
        EXPECT_TRUE(cc.IsGrounded()) << c.degrees;
    } else {
        EXPECT_LT(cc.Bottom().y, 0.5f) << c.degrees;
        EXPECT_LT(cc.Position().x, 3.f) << c.degrees;
    }
}

INSTANTIATE_TEST_SUITE_P(Character, Slope,
                         ::testing::Values(SlopeCase{"Degrees20Climbs", 20, true},
                                           SlopeCase{"Degrees40Climbs", 40, true},
                                           SlopeCase{"Degrees60IsTooSteep", 60, false},
                                           SlopeCase{"Degrees80IsTooSteep", 80, false}),
                         RowName());

// Crouched under a beam whose underside is at y = 1.5: the game checks for head room with a
// sphere cast up from the bottom of the capsule.
TEST_F(CharacterWorld, CrouchesUnderALowCeilingAndCastsUpToIt) {
    const float beamBottom = 1.5f;
    AddBox(m_world, {Vec3(4, beamBottom + 0.25f, 0), Vec3(2, 0.25f, 5)});
    CharacterMotor& cc = Make(Vec3(0, 1.02f, 0));
    Walk(Vec3(0), 0.2f);
    float bottom = cc.Bottom().y;

    // Standing, the beam stops it.
    Walk(Vec3(3, 0, 0), 1.f);
    EXPECT_LE(m_maxX, 2.f - kRadius + kTol);

    // Crouch over a few frames: height down to 1, centre down so the bottom stays put.
    for (int i = 1; i <= 10; ++i) {
        float h = kHeight - (kHeight - 1.f) * i / 10.f;
        cc.SetHeight(h);
        cc.SetCentre(Vec3(0, -(kHeight - h) * 0.5f, 0));
        cc.SimpleMove(Vec3(0), kDt);
        EXPECT_NEAR(cc.Bottom().y, bottom, 0.005f) << "frame " << i;
    }
    Walk(Vec3(3, 0, 0), 1.f);
    EXPECT_GT(cc.Position().x, 3.f) << "crouched, it passes under";
    EXPECT_NEAR(cc.Bottom().y, bottom, 0.005f);

    // Head room from the capsule bottom: the sphere's centre travels to the beam less a radius.
    Vec3 origin = cc.Bottom() + Vec3(0, kRadius, 0);
    QueryOptions options;
    options.ignore = cc.Body();
    auto hit = m_world.SphereCast(origin, kRadius, kUp, kHeight, ~0u, options);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, beamBottom - origin.y - kRadius, 2e-3f);
    // Leaving the controller's layer out of the mask works the same.
    auto masked = m_world.SphereCast(origin, kRadius, kUp, kHeight, ~(1u << 8));
    ASSERT_TRUE(masked);
    EXPECT_NEAR(masked->distance, hit->distance, 1e-4f);
}

TEST_F(CharacterWorld, IsSeenByTriggersAndRaycastsButNotByItsOwnSweeps) {
    BodyId zone = AddBox(m_world, {Vec3(3, 1, 0), Vec3(0.5f, 1, 2), BodyKind::Static, 0, true});
    CharacterMotor& cc = Make(Vec3(0, 1.02f, 0));
    std::string letters;
    for (int i = 0; i < 90; ++i) {
        cc.SimpleMove(Vec3(4, 0, 0), kDt);
        m_world.Step(kDt);
        for (const ContactEvent& e : m_world.Events())
            if (e.a == zone && e.b == cc.Body() && e.type != ContactEventType::TriggerStay) {
                letters += e.type == ContactEventType::TriggerEnter ? 'E' : 'L';
                EXPECT_EQ(e.userB, Tag(42));
            }
    }
    EXPECT_EQ(letters, "EL") << "walked through the trigger, not stopped by it";
    EXPECT_GT(cc.Position().x, 5.f);

    auto hit = m_world.Raycast(cc.Position() + Vec3(-5, 0, 0), kRight, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, cc.Body());
    EXPECT_EQ(hit->user, Tag(42));
    EXPECT_FALSE(m_world.Raycast(cc.Position() + Vec3(-5, 0, 0), kRight, 10, ~(1u << 8)));
}

TEST_F(CharacterWorld, IsPushedOutOfGeometryItWasPlacedIn) {
    CharacterMotor& cc = Make(Vec3(0, 0.7f, 0)); // bottom 0.3 into the floor
    cc.SimpleMove(Vec3(0), kDt);
    EXPECT_GE(cc.Bottom().y, -kTol);
    Walk(Vec3(0), 0.5f);
    EXPECT_GE(cc.Bottom().y, -kTol);
    EXPECT_LE(cc.Bottom().y, cc.SkinWidth() + kTol);
    EXPECT_TRUE(cc.IsGrounded());
}

// A door leaf is a kinematic body: the player is never paired with it by the broadphase, yet
// walks into it and stops, and is pushed out when the leaf swings into the capsule.
TEST_F(CharacterWorld, IsStoppedByAKinematicDoorLeafAndPushedOutWhenItSwingsIn) {
    BodyId leaf = AddBox(m_world, {Vec3(3, 1, 0), Vec3(0.5f, 1, 1), BodyKind::Kinematic}); // face at x = 2.5
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Walk(Vec3(5, 0, 0), 2.f);
    EXPECT_LE(m_maxX, 2.5f - kRadius + kTol) << "never passes into the leaf";
    EXPECT_TRUE(cc.LastFlags() & kCollidedSides);

    const float x = cc.Position().x;
    m_world.SetPosition(leaf, Vec3(x + kRadius + 0.3f, 1, 0)); // leaf face 0.2 into the capsule
    Walk(Vec3(0), 0.25f);
    EXPECT_LE(cc.Position().x, x - 0.2f + kTol) << "pushed back out of the leaf";
    EXPECT_GE(cc.Position().x, x - 0.2f - cc.SkinWidth() - 0.01f);
}

TEST_F(CharacterWorld, MoveTakesDisplacementAsGivenAndReportsCeilings) {
    AddBox(m_world, {Vec3(0, 3.5f, 0), Vec3(5, 0.5f, 5)}); // ceiling underside at y = 3
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    uint32_t flags = cc.Move(Vec3(0, 5, 0), 0.5f);
    EXPECT_TRUE(flags & kCollidedAbove);
    EXPECT_LE(cc.Position().y + kHeight * 0.5f, 3.f + kTol);
    EXPECT_NEAR(cc.Velocity().y, (cc.Position().y - 1.05f) / 0.5f, 1e-3f);
    EXPECT_FALSE(cc.IsGrounded());
}

TEST_F(CharacterWorld, BadArgumentsAreLoggedAndIgnored) {
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    Vec3 p = cc.Position();
    cc.SimpleMove(Vec3(1, 0, 0), -1.f);
    cc.SimpleMove(Vec3(NAN, 0, 0), kDt);
    cc.SetHeight(0.f);
    cc.SetRadius(-1.f);
    cc.SetSlopeLimit(120.f);
    EXPECT_EQ(cc.Position(), p);
    EXPECT_EQ(cc.Height(), kHeight);
    EXPECT_EQ(cc.Radius(), kRadius);
    EXPECT_EQ(cc.SlopeLimit(), 45.f);
    EXPECT_TRUE(Log::Contains("CharacterMotor: SimpleMove ignored"));
    EXPECT_TRUE(Log::Contains("CharacterMotor: SetHeight ignored"));
    // A paused frame does nothing and logs nothing.
    Log::ClearHistory();
    cc.SimpleMove(Vec3(5, 0, 0), 0.f);
    EXPECT_EQ(cc.Position(), p);
    EXPECT_TRUE(Log::History().empty());
}

TEST_F(CharacterWorld, DestroyingTheControllerRemovesItsBody) {
    CharacterMotor& cc = Make(Vec3(0, 1.05f, 0));
    BodyId body = cc.Body();
    EXPECT_TRUE(m_world.IsValid(body));
    m_cc.reset();
    EXPECT_FALSE(m_world.IsValid(body));
}

} // namespace
} // namespace dr::test
