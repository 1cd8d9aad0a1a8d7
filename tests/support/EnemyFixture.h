#pragma once
// The shipped level with a player (layer 1) and enemies (layer 8, their sight against layers 0
// and 1) written as scene JSON, for the enemy tests on real physics and navigation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/enemy/Enemy.h"
#include "game/player/PlayerController.h"
#include "tests/support/WorldFixture.h"

namespace dr::test {

inline std::string V3(const Vec3& v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

struct EnemySpec {
    std::string name = "Enemy";
    Vec3 at{0.f};
    float yaw = 0.f; // degrees, 0 faces +Z
    Vec2 fov{0.f, 60.f};
    float seeDistance = 10.f;
    float lostTime = 2.f;
    float patrolTime = 2.f;
    float killDistance = 1.2f;
    float walkSpeed = 1.5f;
    // Interact points: off unless a radius is given; `hands` names props made as inactive
    // children of the enemy's "Hand" child, listed in m_enemyHandsObjects in that order.
    float interactRadius = 0.f;
    std::vector<std::string> hands;
    bool withAgent = true, withAnimator = true; // false leaves the component out (bad content)
    std::string fields; // more Enemy field values, comma-led
};

// An interact point: its object (tagged "Interact", a solid box of `size`) at `at`, its start
// point (a child) at `start` facing `startYaw`. `fields` adds field values, comma-led. Enemies
// find the box with their upward sweep when they pass under or close beside it.
struct PointSpec {
    std::string name = "Point";
    Vec3 at{0.f};
    Vec3 size{1.2f, 0.3f, 1.2f};
    Vec3 start{0.f};
    float startYaw = 0.f;
    int handId = -1;
    int actionId = 1;
    float middle = 0.5f, end = 1.f; // seconds from the start
    bool once = false, ifSearch = false;
    bool tagged = true, solid = true, withStart = true;
    std::string fields;
};

class EnemyFixture : public WorldFixture {
public:
    // Scene JSON of the parts (each comma-led, to follow the level in an object list).
    static std::string PlayerJson(const Vec3& at) {
        return R"(, {"name": "Player", "tag": "Player", "layer": 1, "position": )" + V3(at) + R"(,
            "components": [
              {"class": "CharacterController", "fields": {"height": 1.8, "radius": 0.35}},
              {"class": "AudioSource", "fields": {"playOnAwake": false}},
              {"class": "PlayerController", "fields": {"cameraTransform": "Player/Camera",
                "walkSpeed": 2.5, "normalHeight": 1.8, "cameraNormalOffset": 0.7}}],
            "children": [{"name": "Camera", "position": [0, 0.7, 0]}]})";
    }
    static std::string EnemyJson(const EnemySpec& e) {
        std::string hands, handList;
        for (const std::string& h : e.hands) {
            hands += std::string(hands.empty() ? "" : ", ") + R"({"name": ")" + h + R"(", "active": false})";
            handList += std::string(handList.empty() ? "" : ", ") + "\"" + e.name + "/Hand/" + h + "\"";
        }
        std::string interact;
        if (e.interactRadius > 0.f)
            interact = R"(, "m_useEnemyInteractPoints": true, "m_radiusToFindInteractObjects": )" +
                       std::to_string(e.interactRadius);
        if (!e.hands.empty()) interact += R"(, "m_enemyHandsObjects": [)" + handList + "]";
        return R"(, {"name": ")" + e.name + R"(", "tag": "Enemy", "layer": 8, "position": )" + V3(e.at) +
               R"(, "rotation": [0, )" + std::to_string(e.yaw) + R"(, 0],
            "components": [)" +
               std::string(e.withAgent ? R"({"class": "NavAgent", "fields": {"speed": 1.5, "stoppingDistance": 0.5,
                "baseOffset": 1.0, "acceleration": 20, "angularSpeed": 720}},)" : "") +
               std::string(e.withAnimator ? R"({"class": "Animator"},)" : "") + R"(
              {"class": "AudioSource", "fields": {"playOnAwake": false}},
              {"class": "Enemy", "fields": {"head": ")" + e.name + R"(/Head", "searchLayers": 3,
                "seeDistance": )" + std::to_string(e.seeDistance) + R"(, "enemyFOV": [)" +
               std::to_string(e.fov.x) + ", " + std::to_string(e.fov.y) + R"(],
                "lostTime": )" + std::to_string(e.lostTime) + R"(, "patrolTime": )" +
               std::to_string(e.patrolTime) + R"(, "walkSpeed": )" + std::to_string(e.walkSpeed) +
               R"(, "killDistance": )" + std::to_string(e.killDistance) + R"(,
                "playerKillPos": ")" + e.name + R"(/KillPos", "playerLookSpeed": 180)" + interact + e.fields + R"(}}],
            "children": [{"name": "Head"}, {"name": "KillPos", "position": [0, 0, 0.9]},
                         {"name": "Hand", "position": [0.3, 0, 0.3], "children": [)" + hands + "]}]}";
    }
    static std::string WayPointsJson(const std::vector<Vec3>& points) {
        std::string children;
        for (size_t i = 0; i < points.size(); ++i)
            children += std::string(i ? ", " : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": )" +
                        V3(points[i]) + "}";
        return R"(, {"name": "WayPoints", "components": [{"class": "WayPoints"}], "children": [)" + children + "]}";
    }

    static std::string PointJson(const PointSpec& p) {
        const Vec3 local = p.start - p.at;
        auto b = [](bool v) { return std::string(v ? "true" : "false"); };
        std::string fields = R"("m_enemyHandItemId": )" + std::to_string(p.handId) +
                             R"(, "m_enemyAnimatorActionId": )" + std::to_string(p.actionId) +
                             R"(, "m_waitTimeToMidleEvent": )" + std::to_string(p.middle) +
                             R"(, "m_waitTimeToEndEvent": )" + std::to_string(p.end) +
                             R"(, "m_usingOnceTime": )" + b(p.once) + R"(, "m_useIfSearch": )" + b(p.ifSearch);
        if (p.withStart) fields += R"(, "m_enemyStartActionPoint": ")" + p.name + R"(/Start")";
        fields += p.fields;
        return R"(, {"name": ")" + p.name + "\"" + std::string(p.tagged ? R"(, "tag": "Interact")" : "") +
               R"(, "position": )" + V3(p.at) + R"(, "components": [)" +
               std::string(p.solid ? R"({"class": "BoxCollider", "fields": {"size": )" + V3(p.size) + "}}," : "") +
               R"({"class": "EnemyInteractPoint", "fields": {)" + fields + R"(}}],
            "children": [{"name": "Start", "position": )" + V3(local) + R"(, "rotation": [0, )" +
               std::to_string(p.startYaw) + ", 0]}]}";
    }

protected:
    // The patrol points stand at `points`, or all where the first enemy stands when empty (so that
    // a patrolling enemy holds still and keeps its heading).
    void Open(const Vec3& player, const std::vector<EnemySpec>& enemies, const std::string& extra = "",
              std::vector<Vec3> points = {}) {
        std::string objects = PlayerJson(player);
        for (const EnemySpec& e : enemies) objects += EnemyJson(e);
        if (points.empty()) points.assign(2, enemies.empty() ? Vec3(0.f) : enemies[0].at);
        objects += WayPointsJson(points) + extra;
        OpenLevel(objects);
        Frames(3); // everyone settles on the floor
        Player().locked = true;
    }
    // Builds the scene and expects the load to be refused; returns the log's error lines.
    std::vector<std::string> Refused(const std::string& objects, const std::string& name = "Bad") {
        const std::string json = R"({"objects": [ {"name": "Level", "components": [
            {"class": "LevelGeometry", "fields": {"plan": "levels/level1.plan"}} ]})" + objects + "]}";
        engine.Scenes().RegisterBuilder(name, [json, name](Scene& s, std::string& error) {
            return LoadSceneText(s, json, name + ".json", error);
        });
        Log::ClearHistory();
        EXPECT_FALSE(engine.Scenes().OpenNow(name)) << "the scene loaded";
        return Log::History();
    }

    Enemy& E(const std::string& name = "Enemy") { return *scene().FindPath(name)->GetComponent<Enemy>(); }
    PlayerController& Player() { return *scene().FindPath("Player")->GetComponent<PlayerController>(); }
    Object& PlayerObject() { return *scene().FindPath("Player"); }
    // Places the player's middle at (x, its current height, z).
    void PutPlayer(float x, float z) {
        Vec3 p = PlayerObject().Position();
        PlayerObject().SetPosition({x, p.y, z});
    }
};

} // namespace dr::test
