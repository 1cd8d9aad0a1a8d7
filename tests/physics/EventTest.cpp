// Trigger enter/stay/leave sequences and collision events.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PhysicsTestUtil.h"

namespace dr::test {
namespace {

constexpr float kDt = 1.f / 60.f;

// One letter per Step for the pair (trigger, body): E enter, S stay, L leave, . nothing;
// '!' if more than one event names the pair.
char PairLetter(const PhysicsWorld& world, BodyId trigger, BodyId body) {
    char letter = '.';
    for (const ContactEvent& e : world.Events()) {
        if (e.a != trigger || e.b != body) continue;
        if (letter != '.') return '!';
        switch (e.type) {
        case ContactEventType::TriggerEnter: letter = 'E'; break;
        case ContactEventType::TriggerStay: letter = 'S'; break;
        case ContactEventType::TriggerLeave: letter = 'L'; break;
        case ContactEventType::Collision: letter = 'C'; break;
        }
    }
    return letter;
}

size_t CountEvents(const PhysicsWorld& world, ContactEventType type) {
    size_t n = 0;
    for (const ContactEvent& e : world.Events()) n += e.type == type;
    return n;
}

class TriggerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        m_world.SetGravity(Vec3(0));
        // A 2 x 4 x 2 trigger at the origin, on layer 2.
        m_trigger = AddBox(m_world, {Vec3(0, 0, 0), Vec3(1, 2, 1), BodyKind::Static, 2, true, Tag(7)});
    }
    PhysicsWorld m_world;
    BodyId m_trigger;
};

// A ball moved through the trigger, 0.5 per Step, from x = -3 to x = 3: it overlaps while
// |x| < 1.25 (half width plus radius).
TEST_F(TriggerWorld, KinematicBodyMovingThroughEntersStaysAndLeaves) {
    BodyId ball = AddSphere(m_world, Vec3(-3, 0, 0), 0.25f, BodyKind::Kinematic, 0, Tag(9));
    std::string letters;
    for (int k = 0; k <= 12; ++k) {
        m_world.SetPosition(ball, Vec3(-3 + 0.5f * k, 0, 0));
        m_world.Step(kDt);
        letters += PairLetter(m_world, m_trigger, ball);
    }
    EXPECT_EQ(letters, "....ESSSSL...");
}

TEST_F(TriggerWorld, EventsCarryBothUserPointers) {
    BodyId ball = AddSphere(m_world, Vec3(0), 0.25f, BodyKind::Kinematic, 0, Tag(9));
    m_world.Step(kDt);
    ASSERT_EQ(m_world.Events().size(), 1u);
    const ContactEvent& e = m_world.Events()[0];
    EXPECT_EQ(e.type, ContactEventType::TriggerEnter);
    EXPECT_EQ(e.a, m_trigger);
    EXPECT_EQ(e.b, ball);
    EXPECT_EQ(e.userA, Tag(7));
    EXPECT_EQ(e.userB, Tag(9));
}

// A frame too short for a physics substep still evaluates triggers.
TEST_F(TriggerWorld, OverlapIsSeenEvenWithoutASubstep) {
    BodyId ball = AddSphere(m_world, Vec3(-3, 0, 0), 0.25f, BodyKind::Kinematic);
    m_world.SetPosition(ball, Vec3(0));
    m_world.Step(0.f);
    EXPECT_EQ(PairLetter(m_world, m_trigger, ball), 'E');
}

TEST_F(TriggerWorld, StaticBodiesOtherTriggersAndMaskedLayersAreNotReported) {
    AddBox(m_world, {Vec3(0), Vec3(0.2f)});                                  // static
    AddBox(m_world, {Vec3(0), Vec3(0.2f), BodyKind::Kinematic, 0, true});    // trigger
    AddSphere(m_world, Vec3(0), 0.2f, BodyKind::Kinematic, 5);               // layer 5
    m_world.SetMask(m_trigger, ~(1u << 5));
    BodyId dyn = AddSphere(m_world, Vec3(0), 0.2f, BodyKind::Dynamic);       // seen
    std::string letters;
    for (int i = 0; i < 3; ++i) {
        m_world.Step(kDt);
        size_t mine = 0;
        for (const ContactEvent& e : m_world.Events()) mine += e.a == m_trigger;
        ASSERT_EQ(mine, 1u) << "step " << i;
        letters += PairLetter(m_world, m_trigger, dyn);
    }
    EXPECT_EQ(letters, "ESS");

    // The other body's mask counts too: one that ignores layer 2 leaves.
    m_world.SetMask(dyn, ~(1u << 2));
    m_world.Step(kDt);
    EXPECT_EQ(PairLetter(m_world, m_trigger, dyn), 'L');
}

TEST_F(TriggerWorld, DisablingEitherSideReportsLeaveAndEnablingEntersAgain) {
    BodyId ball = AddSphere(m_world, Vec3(0), 0.25f, BodyKind::Kinematic);
    std::string letters;
    auto step = [&] {
        m_world.Step(kDt);
        letters += PairLetter(m_world, m_trigger, ball);
    };
    step();                                  // E
    m_world.SetEnabled(ball, false); step(); // L
    step();                                  // .
    m_world.SetEnabled(ball, true); step();  // E
    m_world.SetEnabled(m_trigger, false); step(); // L
    m_world.SetEnabled(m_trigger, true); step();  // E
    step();                                  // S
    EXPECT_EQ(letters, "EL.ELES");
}

// A trigger that nothing came near since its last test is not tested again but reports what it
// had; every change that can alter what it finds still does, however long it was quiet: the
// trigger moved, a body moved, grew, changed layer or was made, near it or into it from afar.
TEST_F(TriggerWorld, AQuietTriggerKeepsItsOccupantsAndEveryChangeIsStillSeen) {
    BodyId ball = AddSphere(m_world, Vec3(-5, 0, 0), 0.25f, BodyKind::Kinematic);
    BodyId far = AddSphere(m_world, Vec3(30, 0, 0), 0.25f, BodyKind::Kinematic);
    BodyId other = AddBox(m_world, {Vec3(20, 0, 0), Vec3(1, 2, 1), BodyKind::Static, 2, true});
    std::string letters, farLetters;
    auto step = [&] {
        m_world.Step(kDt);
        letters += PairLetter(m_world, m_trigger, ball);
        farLetters += PairLetter(m_world, other, far);
    };
    struct Move {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Move> moves = {
        {"nothing near", [] {}},
        {"ball in", [&] { m_world.SetPosition(ball, Vec3(0, 0, 0)); }},
        {"quiet", [] {}},
        {"quiet", [] {}},
        {"far body moves far away", [&] { m_world.SetPosition(far, Vec3(31, 0, 0)); }},
        {"ball grows in place", [&] { m_world.SetCollider(ball, Collider::Sphere(0.3f)); }},
        {"trigger moves off", [&] { m_world.SetPosition(m_trigger, Vec3(0, 10, 0)); }},
        {"quiet", [] {}},
        {"trigger back", [&] { m_world.SetPosition(m_trigger, Vec3(0, 0, 0)); }},
        {"ball to a layer the trigger ignores", [&] {
             m_world.SetMask(m_trigger, ~(1u << 6));
             m_world.SetLayer(ball, 6);
         }},
        {"quiet", [] {}},
        {"ball back on layer 0", [&] { m_world.SetLayer(ball, 0); }},
        {"ball jumps far", [&] { m_world.SetPosition(ball, Vec3(100, 0, 0)); }},
        {"ball jumps back in", [&] { m_world.SetPosition(ball, Vec3(0.5f, 0, 0)); }},
        {"far body jumps into the other trigger", [&] { m_world.SetPosition(far, Vec3(20, 0, 0)); }},
        {"quiet", [] {}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.change();
        step();
    }
    EXPECT_EQ(letters, ".ESSSSL.EL.ELESS");
    EXPECT_EQ(farLetters, "..............ES");
    // A body made inside a quiet trigger enters it.
    BodyId late = AddSphere(m_world, Vec3(0, 1, 0), 0.25f, BodyKind::Kinematic);
    m_world.Step(kDt);
    EXPECT_EQ(PairLetter(m_world, m_trigger, late), 'E');
    m_world.Step(kDt);
    EXPECT_EQ(PairLetter(m_world, m_trigger, late), 'S');
}

TEST_F(TriggerWorld, DestroyingEitherSideReportsLeaveOnTheNextStep) {
    BodyId ball = AddSphere(m_world, Vec3(0), 0.25f, BodyKind::Kinematic, 0, Tag(9));
    m_world.Step(kDt);
    m_world.DestroyBody(ball);
    m_world.Step(kDt);
    ASSERT_EQ(m_world.Events().size(), 1u);
    ContactEvent leave = m_world.Events()[0];
    EXPECT_EQ(leave.type, ContactEventType::TriggerLeave);
    EXPECT_EQ(leave.b, ball);
    EXPECT_EQ(leave.userB, Tag(9));
    EXPECT_TRUE(leave.bDestroyed);
    EXPECT_FALSE(leave.aDestroyed);
    m_world.Step(kDt);
    EXPECT_TRUE(m_world.Events().empty());

    BodyId other = AddSphere(m_world, Vec3(0), 0.25f, BodyKind::Dynamic, 0, Tag(10));
    m_world.Step(kDt);
    m_world.DestroyBody(m_trigger);
    m_world.Step(kDt);
    ASSERT_EQ(m_world.Events().size(), 1u);
    leave = m_world.Events()[0];
    EXPECT_EQ(leave.type, ContactEventType::TriggerLeave);
    EXPECT_EQ(leave.a, m_trigger);
    EXPECT_EQ(leave.b, other);
    EXPECT_EQ(leave.userA, Tag(7));
    EXPECT_TRUE(leave.aDestroyed);
    EXPECT_FALSE(leave.bDestroyed);
}

// A 0.5 box dropped with its bottom 1.75 above the floor lands at sqrt(2 g h) = 5.86 per second.
TEST(Collision, DroppedBoxReportsOneCollisionWithItsImpactVelocity) {
    PhysicsWorld world;
    BodyId floor = AddFloor(world);
    BodyId box = AddBox(world, {Vec3(0, 2, 0), Vec3(0.25f), BodyKind::Dynamic, 0, false, Tag(3)});
    std::vector<ContactEvent> collisions;
    for (int i = 0; i < 120; ++i) {
        world.Step(kDt);
        for (const ContactEvent& e : world.Events())
            if (e.type == ContactEventType::Collision) collisions.push_back(e);
    }
    ASSERT_EQ(collisions.size(), 1u) << "one touching spell, one event";
    const ContactEvent& hit = collisions[0];
    ASSERT_TRUE((hit.a == box && hit.b == floor) || (hit.a == floor && hit.b == box));
    float sign = hit.a == box ? 1.f : -1.f; // velocity of a minus b; normal points at a
    const float expected = std::sqrt(2.f * 9.81f * 1.75f);
    EXPECT_NEAR(hit.relativeVelocity.y * sign, -expected, 0.35f);
    EXPECT_NEAR(hit.relativeVelocity.x, 0.f, 1e-3f);
    EXPECT_EQ(hit.a == box ? hit.userA : hit.userB, Tag(3));
    ASSERT_GE(hit.pointCount, 1u);
    for (uint32_t p = 0; p < hit.pointCount; ++p) {
        EXPECT_NEAR(hit.points[p].normal.y * sign, 1.f, 1e-3f);
        EXPECT_NEAR(hit.points[p].point.y, 0.f, 0.1f); // within one substep of fall
        EXPECT_LE(hit.points[p].separation, 0.01f);
    }
    // At rest on the floor, not sunk into it.
    EXPECT_NEAR(world.Position(box).y, 0.25f, 0.02f);
}

TEST(Collision, SeparatingAndTouchingAgainReportsAgain) {
    PhysicsWorld world;
    AddFloor(world);
    BodyId ball = AddSphere(world, Vec3(0, 1, 0), 0.25f, BodyKind::Dynamic);
    size_t count = 0;
    for (int i = 0; i < 90; ++i) {
        if (i == 45) world.SetTransform(ball, Vec3(0, 1, 0), kIdentity); // lift it off again
        world.Step(kDt);
        count += CountEvents(world, ContactEventType::Collision);
    }
    EXPECT_EQ(count, 2u);
}

TEST(Collision, TriggersAndKinematicOnStaticPairsGiveNoCollision) {
    PhysicsWorld world;
    AddFloor(world);
    AddBox(world, {Vec3(0, 0.2f, 0), Vec3(0.5f), BodyKind::Kinematic}); // resting in the floor
    BodyId ball = AddSphere(world, Vec3(3, 1, 0), 0.25f, BodyKind::Dynamic);
    BodyId zone = AddBox(world, {Vec3(3, 0.5f, 0), Vec3(1), BodyKind::Static, 0, true});
    size_t collisions = 0, enters = 0;
    for (int i = 0; i < 60; ++i) {
        world.Step(kDt);
        collisions += CountEvents(world, ContactEventType::Collision);
        enters += PairLetter(world, zone, ball) == 'E';
    }
    EXPECT_EQ(collisions, 1u) << "only the ball landing on the floor";
    EXPECT_EQ(enters, 1u);
}

// Every pairing gameplay takes events from, in a world where static and kinematic bodies are
// not paired with each other. Each row builds its two bodies and moves them for 90 steps.
struct PairingCase {
    const char* name;
    ContactEventType expected;
    // Returns the pair (a, b) whose event is awaited; `drive` moves kinematic bodies each step.
    std::function<std::pair<BodyId, BodyId>(PhysicsWorld&, std::function<void(int)>& drive)> build;
};

BodyId AddMeshFloor(PhysicsWorld& world) {
    // Two triangles of a 20 x 20 floor at y = 0, like the level's collider.
    BodyDesc desc;
    desc.collider = Collider::Mesh({Vec3(-10, 0, -10), Vec3(10, 0, -10), Vec3(10, 0, 10), Vec3(-10, 0, 10)},
                                   {0, 2, 1, 0, 3, 2});
    return world.CreateBody(desc);
}

const PairingCase kPairings[] = {
    {"DynamicBallOntoTheStaticLevelMesh", ContactEventType::Collision,
     [](PhysicsWorld& w, std::function<void(int)>&) {
         BodyId floor = AddMeshFloor(w);
         return std::pair{AddSphere(w, Vec3(0, 1, 0), 0.25f, BodyKind::Dynamic), floor};
     }},
    {"DynamicBallOntoAKinematicLeaf", ContactEventType::Collision,
     [](PhysicsWorld& w, std::function<void(int)>&) {
         BodyId leaf = AddBox(w, {Vec3(0, -0.5f, 0), Vec3(2, 0.5f, 2), BodyKind::Kinematic});
         return std::pair{AddSphere(w, Vec3(0, 1, 0), 0.25f, BodyKind::Dynamic), leaf};
     }},
    {"KinematicLeafSwingingIntoADynamicBox", ContactEventType::Collision,
     [](PhysicsWorld& w, std::function<void(int)>& drive) {
         AddMeshFloor(w);
         BodyId box = AddBox(w, {Vec3(0, 0.25f, 0), Vec3(0.25f), BodyKind::Dynamic});
         BodyId leaf = AddBox(w, {Vec3(-3, 1, 0), Vec3(0.1f, 1, 1), BodyKind::Kinematic});
         drive = [&w, leaf](int step) { w.SetPosition(leaf, Vec3(-3 + 0.05f * step, 1, 0)); };
         return std::pair{box, leaf};
     }},
    {"KinematicAgentIntoATrigger", ContactEventType::TriggerEnter,
     [](PhysicsWorld& w, std::function<void(int)>& drive) {
         AddMeshFloor(w);
         BodyId zone = AddBox(w, {Vec3(0, 1, 0), Vec3(1), BodyKind::Static, 0, true});
         BodyId agent = AddSphere(w, Vec3(-4, 1, 0), 0.35f, BodyKind::Kinematic);
         drive = [&w, agent](int step) { w.SetPosition(agent, Vec3(-4 + 0.1f * step, 1, 0)); };
         return std::pair{zone, agent};
     }},
    {"DynamicBallFallingIntoATrigger", ContactEventType::TriggerEnter,
     [](PhysicsWorld& w, std::function<void(int)>&) {
         AddMeshFloor(w);
         BodyId zone = AddBox(w, {Vec3(0, 0.5f, 0), Vec3(1, 0.5f, 1), BodyKind::Static, 0, true});
         return std::pair{zone, AddSphere(w, Vec3(0, 3, 0), 0.25f, BodyKind::Dynamic)};
     }},
};

void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

class Pairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, ReportsItsEvent) {
    PhysicsWorld world;
    std::function<void(int)> drive;
    auto [a, b] = GetParam().build(world, drive);
    size_t seen = 0;
    for (int i = 0; i < 90; ++i) {
        if (drive) drive(i);
        world.Step(kDt);
        for (const ContactEvent& e : world.Events())
            seen += e.type == GetParam().expected && ((e.a == a && e.b == b) || (e.a == b && e.b == a));
    }
    // A pushed box may leave the leaf and be caught again: at least one event, not exactly one.
    EXPECT_GE(seen, 1u) << "the event arrives";
}

INSTANTIATE_TEST_SUITE_P(Collision, Pairing, ::testing::ValuesIn(kPairings),
                         [](const auto& info) { return std::string(info.param.name); });

// Bodies that cannot move each other are not paired: the level mesh, a door leaf standing in it,
// a switch touching the leaf and a trigger around them all cost the broadphase nothing.
TEST(Collision, StaticAndKinematicBodiesAreNotPairedWithEachOther) {
    PhysicsWorld world;
    AddMeshFloor(world);
    BodyId leaf = AddBox(world, {Vec3(0, 1, 0), Vec3(0.1f, 1.1f, 1), BodyKind::Kinematic}); // into the floor
    AddBox(world, {Vec3(0.3f, 1, 0), Vec3(0.25f)});                                       // the switch
    AddBox(world, {Vec3(0, 1, 0), Vec3(2), BodyKind::Static, 0, true});                   // a trigger
    for (int i = 0; i < 5; ++i) {
        world.SetPosition(leaf, Vec3(0, 1, 0.01f * i));
        world.Step(kDt);
    }
    EXPECT_EQ(world.PairCount(), 0u);

    AddSphere(world, Vec3(0, 0.5f, 0.5f), 0.25f, BodyKind::Dynamic); // touches floor and leaf
    world.Step(kDt);
    EXPECT_GE(world.PairCount(), 2u) << "a dynamic body is still paired with what it can hit";
}

} // namespace
} // namespace dr::test
