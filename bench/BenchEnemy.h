#pragma once
// One enemy for the enemy benchmarks: agent, animator, audio source, head and kill position on
// `o` (already placed). A chaser sees the player everywhere; a patroller looks 10 units ahead.
// It never catches, so a benchmark's run never ends.
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavComponents.h"
#include "game/enemy/Enemy.h"

inline dr::Enemy* MakeBenchEnemy(dr::Scene& s, dr::Object* o, bool chaser) {
    auto* agent = o->AddComponent<dr::NavAgent>();
    agent->baseOffset = 1.f;
    agent->stoppingDistance = 0.5f;
    o->AddComponent<dr::Animator>();
    o->AddComponent<dr::AudioSource>();
    dr::Object* head = s.CreateObject("Head", o);
    head->SetLocalPosition({0.f, 0.7f, 0.f});
    dr::Object* kill = s.CreateObject("KillPos", o);
    kill->SetLocalPosition({0.f, 0.f, 0.9f});
    auto* e = o->AddComponent<dr::Enemy>();
    e->head = head;
    e->playerKillPos = kill;
    e->searchLayers = 3; // the level and the player, not other enemies
    e->killDistance = 0.f; // hunts without ever ending the run
    e->seeDistance = chaser ? 1000.f : 10.f;
    e->enemyFOV = chaser ? dr::Vec2(0.f, 180.f) : dr::Vec2(0.f, 60.f);
    e->alwaysSeePlayer = chaser;
    e->lostTime = 6.f;
    e->patrolTime = 2.f;
    return e;
}
