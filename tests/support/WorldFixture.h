#pragma once
// A scene holding the shipped level (levels/level1.plan) plus helpers to place walkers, agents
// and trigger volumes in it and to record what they are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {

// Writes every physics callback its object gets as "enter:<other>", "stay:<other>",
// "leave:<other>", "hit:<other>".
class ContactLog : public Component {
public:
    std::vector<std::string> events;
    void OnTriggerEnter(const Contact& c) override { events.push_back("enter:" + c.other->Name()); }
    void OnTriggerStay(const Contact& c) override { events.push_back("stay:" + c.other->Name()); }
    void OnTriggerLeave(const Contact& c) override { events.push_back("leave:" + c.other->Name()); }
    void OnCollision(const Collision& c) override { events.push_back("hit:" + c.other->Name()); }

    int Count(const std::string& e) const {
        int n = 0;
        for (auto& s : events) n += s == e;
        return n;
    }
    // The events with consecutive "stay" runs folded into one, e.g. enter, stay, leave.
    std::vector<std::string> Folded() const {
        std::vector<std::string> out;
        for (auto& s : events)
            if (out.empty() || out.back() != s || s.rfind("stay:", 0) != 0) out.push_back(s);
        return out;
    }
};

// Walks its CharacterController at `velocity` every frame.
class Walker : public Component {
public:
    Vec3 velocity{0.f};
    void OnFrame() override { GetComponent<CharacterController>()->SimpleMove(velocity); }
};

class WorldFixture : public EngineFixture {
protected:
    // The level and, after it, `objects` (JSON object entries, comma-led when not empty).
    Scene& OpenLevel(const std::string& objects = "") {
        return OpenJson(R"({"objects": [ {"name": "Level", "components": [
            {"class": "LevelGeometry", "fields": {"plan": "levels/level1.plan"}} ]})" + objects + "]}");
    }
    LevelGeometry& Level() { return *scene().FindPath("Level")->GetComponent<LevelGeometry>(); }
    Vec3 Marker(const std::string& name) {
        Vec3 p(0.f);
        EXPECT_TRUE(Level().MarkerPosition(name, p)) << name;
        return p;
    }
    Vec3 RoomCentre(const std::string& name) {
        const LevelRoom* room = Level().Plan().FindRoom(name);
        EXPECT_NE(room, nullptr) << name;
        return room ? room->Centre() : Vec3(0.f);
    }

    // A player-sized controller (capsule from the feet up) standing at `feet`.
    Object* AddWalker(const std::string& name, const Vec3& feet, const Vec3& velocity, const std::string& tag = "Player") {
        Object* o = scene().CreateObject(name);
        o->SetTag(tag);
        o->SetPosition(feet);
        auto* cc = o->AddComponent<CharacterController>();
        cc->centre = Vec3(0.f, 1.f, 0.f);
        o->AddComponent<Walker>()->velocity = velocity;
        return o;
    }
    NavAgent* AddAgent(const std::string& name, const Vec3& at, const std::string& tag = "Enemy", float speed = 6.f) {
        Object* o = scene().CreateObject(name);
        o->SetTag(tag);
        o->SetPosition(at);
        auto* agent = o->AddComponent<NavAgent>();
        agent->speed = speed;
        agent->acceleration = 20.f;
        return agent;
    }
    // A trigger box of `size` centred on `centre`.
    Object* AddTriggerBox(const std::string& name, const Vec3& centre, const Vec3& size) {
        Object* o = scene().CreateObject(name);
        o->SetPosition(centre);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(true);
        return o;
    }
    // Runs frames until `done` holds (true) or `limit` frames have passed (false).
    template <class F>
    bool RunUntil(F&& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    bool OnWalkableCell(const Vec3& p) {
        int c, r;
        return Level().Plan().CellOf(p, c, r) && Level().Plan().IsWalkable(c, r);
    }
};

} // namespace dr::test
