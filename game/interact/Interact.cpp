#include "game/interact/Interact.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/InteractObject.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/interact/doors/Door.h"
#include "game/interact/videcam/SecurityComputer.h"
#include "game/items/Inventory.h"
#include "game/items/PicturePaper.h"
#include "game/mobile/TouchLookArea.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(Interact, c) {
    c.Field("m_gameController", &Interact::m_gameController);
    c.Field("rayDistance", &Interact::rayDistance);
    c.Field("interactLayers", &Interact::interactLayers);
    c.Field("interactTag", &Interact::interactTag);
    c.Field("m_examineTransform", &Interact::m_examineTransform);
    c.Field("m_paperScreenTransform", &Interact::m_paperScreenTransform);
    c.Field("m_itemScreenTransform", &Interact::m_itemScreenTransform);
    c.Field("m_moveSpeed", &Interact::m_moveSpeed);
    c.Field("m_paperShowTime", &Interact::m_paperShowTime);
    c.Field("m_itemShowTime", &Interact::m_itemShowTime);
    c.Operation("DropItemCheck", static_cast<void (Interact::*)(int)>(&Interact::DropItemCheck));
}

const char* InteractActionName(InteractAction action) {
    switch (action) {
    case InteractAction::Take: return "Take";
    case InteractAction::Open: return "Open";
    case InteractAction::Close: return "Close";
    case InteractAction::Use: return "Use";
    case InteractAction::None: break;
    }
    return "";
}

namespace {

// Spherical interpolation of two points seen as vectors from the origin: the direction turns
// along the great arc and the length goes linearly, fraction t clamped to 0..1. The flights are
// written for this curve; for two points close together it is all but a straight line.
Vec3 SlerpPoint(const Vec3& from, const Vec3& to, float t) {
    t = Clamp01(t);
    const float la = glm::length(from), lb = glm::length(to);
    if (la < 1e-6f || lb < 1e-6f) return from + (to - from) * t;
    const Vec3 da = from / la, db = to / lb;
    const float cosine = std::clamp(glm::dot(da, db), -1.f, 1.f);
    const float angle = std::acos(cosine);
    const float length = la + (lb - la) * t;
    if (angle < 1e-5f) return from + (to - from) * t;
    Vec3 axis = glm::cross(da, db);
    if (glm::length(axis) < 1e-6f) {
        // Opposite directions: any axis across them will do; take one that is never parallel.
        axis = glm::cross(da, std::abs(da.x) < 0.9f ? kRight : kUp);
    }
    const Quat turn = glm::angleAxis(angle * t, glm::normalize(axis));
    return (turn * da) * length;
}

// The shown thing must neither block the player nor answer the ray while it is held.
void DisableColliders(Object& o) {
    for (ColliderComponent* c : o.GetComponents<ColliderComponent>()) c->SetEnabled(false);
    for (const auto& child : o.Children()) DisableColliders(*child);
}

} // namespace

void Interact::OnStart() {
    m_gameController = GetScene().FindFirst<GameControll>();
    m_player = m_gameController ? m_gameController->player : nullptr;
}

void Interact::OnFrame() {
    if (m_player && !m_player->locked && m_gameController) {
        if (m_gameController->m_mobileTouchInput) {
            // Every finger that went down on the world this frame, in the order they went down.
            // The look area under the controls is the world too.
            for (const PointerAction& a : GetEngine().Router().PointerActions()) {
                if (a.phase != PointerPhase::Down || a.pointerId == -1) continue;
                if (OverHudControl(a.position)) continue;
                if (Object* target = RayTarget(a.position)) InteractWith(*target, -1);
            }
        } else if (GetEngine().Input().WasButtonPressed("Interact")) {
            const Vec2 point = AimPoint();
            // A press that lands on a HUD control is the HUD's; this frame's shows wait too.
            if (OverHudControl(point)) return;
            if (Object* target = RayTarget(point)) InteractWith(*target, -1);
        }
    }
    if (m_showingPaper) UpdatePaperShow();
    if (m_showingItem) UpdateItemShow();
}

Vec2 Interact::AimPoint() const { return GetEngine().ScreenSize() * 0.5f; }

bool Interact::OverHudControl(Vec2 screenPoint) const {
    auto* ui = GetScene().FindSystem<UiSystem>();
    if (!ui) return false;
    Object* hit = ui->HitTest(screenPoint);
    return hit && !hit->GetComponentInParent<TouchLookArea>();
}

Object* Interact::RayTarget(Vec2 screenPoint, float* distance) const {
    Scene& scene = GetScene();
    const Camera* camera = Camera::Main(scene);
    if (!camera) return nullptr;
    const Ray ray = camera->ScreenPointToRay(screenPoint);
    RaycastHit hit;
    if (!Raycast(scene, ray.origin, ray.direction, hit, rayDistance, interactLayers)) return nullptr;
    for (Object* o = hit.object; o; o = o->Parent())
        if (o->CompareTag(interactTag)) {
            if (distance) *distance = hit.distance;
            return o;
        }
    return nullptr;
}

InteractAim Interact::Aim() const { return AimAt(AimPoint()); }

InteractAim Interact::AimAt(Vec2 screenPoint) const {
    InteractAim aim;
    aim.target = RayTarget(screenPoint, &aim.distance);
    if (!aim.target || !m_player || m_player->locked) return aim;
    const Object& o = *aim.target;
    const bool showing = m_showingItem || m_showingPaper;
    // The same order as a press: the first reaction that does something names the action.
    if (const auto* io = o.GetComponent<InteractObject>()) {
        const bool spent = io->m_used && io->m_useOneTime;
        if (!spent) {
            aim.action = InteractAction::Use;
            return aim;
        }
    }
    if (o.GetComponent<Item>() && !showing) {
        aim.action = InteractAction::Take;
        return aim;
    }
    if (o.GetComponent<SecurityComputer>()) {
        aim.action = InteractAction::Use;
        return aim;
    }
    if (o.GetComponent<PicturePaper>() && !showing) {
        aim.action = InteractAction::Take;
        return aim;
    }
    if (const auto* door = o.GetComponent<Door>()) {
        aim.action = door->IsOpen() ? InteractAction::Close : InteractAction::Open;
        return aim;
    }
    if (const auto* door = o.GetComponent<AutomaticDoor>()) {
        // An automatic door that works opens by walking into it; a press only answers the others.
        if (door->m_jamned || door->m_locked || door->m_needPower) aim.action = InteractAction::Open;
        return aim;
    }
    return aim;
}

void Interact::InteractWith(Object& target, int itemId) {
    GameControll* gc = m_gameController;
    Inventory* inventory = gc ? gc->inventory : nullptr;
    // 1. An interactive object, maybe needing an item.
    if (auto* io = target.GetComponent<InteractObject>()) {
        if (io->m_itemToInteractId == -1) {
            io->Interact();
        } else if (itemId == io->m_itemToInteractId) {
            io->Interact();
            if (io->m_removeItemAfterUse && inventory) inventory->RemoveItem(io->m_itemToInteractId, 1);
        } else if (!io->m_used || !io->m_useOneTime) {
            if (gc) gc->ShowTip(io->m_itemToInteractId, TipKind::NeedItem);
        }
    }
    // 2. An item to take, when nothing is being shown.
    if (auto* item = target.GetComponent<Item>(); item && !m_showingItem && !m_showingPaper) {
        PlayClipAtPoint(GetScene(), item->pickupSound, GetObject().Position());
        m_showingItem = true;
        m_currentItem = item;
        m_itemStage = 0;
        BeginShow(target);
    }
    // 3. A security computer shows the cameras.
    if (target.GetComponent<SecurityComputer>() && gc) gc->SetSecurityCameras();
    // 4. A picture paper to take, when nothing is being shown.
    if (auto* paper = target.GetComponent<PicturePaper>(); paper && !m_showingItem && !m_showingPaper) {
        paper->ShowPaper();
        PlayClipAtPoint(GetScene(), paper->m_pickupSound, GetObject().Position());
        m_showingPaper = true;
        m_currentPaper = paper;
        m_paperStage = 0;
        BeginShow(target);
    }
    // 5. A plain door.
    if (auto* door = target.GetComponent<Door>()) door->Interact();
    // 6. An automatic door answers what stops it.
    if (auto* door = target.GetComponent<AutomaticDoor>()) {
        if (door->m_jamned) {
            if (gc) gc->ShowTip(-1, TipKind::DoorJammed);
        } else if (door->m_locked) {
            if (itemId == door->m_keyId) {
                if (inventory) inventory->RemoveItem(door->m_keyId, 1);
                door->Unlock();
            } else if (gc) {
                gc->ShowTip(door->m_keyId, TipKind::NeedItem);
            }
        } else if (door->m_needPower) {
            if (gc) gc->ShowTip(-1, TipKind::NoPower);
        }
    }
}

void Interact::BeginShow(Object& shown) {
    DisableColliders(shown);
    if (m_examineTransform) shown.SetParent(m_examineTransform, true);
}

void Interact::FlyTowards(Object& shown, const Object& to, float& d, float& a) const {
    const float t = m_moveSpeed * GetTime().deltaTime;
    shown.SetPosition(SlerpPoint(shown.Position(), to.Position(), t));
    shown.SetRotation(Slerp(shown.Rotation(), to.Rotation(), t));
    d = glm::length(shown.Position() - to.Position());
    a = AngleBetween(shown.Rotation(), to.Rotation());
}

void Interact::UpdateItemShow() {
    Item* item = m_currentItem.Get();
    if (!m_showingItem) return;
    if (!item) {
        // Destroyed by someone else while shown: nothing is left to hand over, and the hand is free.
        m_showingItem = false;
        m_itemStage = 0;
        return;
    }
    Object& o = item->GetObject();
    float d = 0.f, a = 0.f;
    if (m_itemStage == 0 && m_examineTransform) {
        FlyTowards(o, *m_examineTransform, d, a);
        if (d <= 0.5f && a <= 0.5f) {
            o.SetPositionAndRotation(m_examineTransform->Position(), m_examineTransform->Rotation());
            m_itemStage = 1;
            if (m_gameController) m_gameController->ShowTip(item->itemID, TipKind::TookItem);
            StartSequence(ItemShowTimer());
        }
    }
    if (m_itemStage == 2 && m_itemScreenTransform) {
        FlyTowards(o, *m_itemScreenTransform, d, a);
        if (d <= 1.f && a <= 1.f) {
            m_itemStage = 0;
            if (m_gameController && m_gameController->inventory)
                m_gameController->inventory->AddItem(item->itemID, item->itemCount);
            m_showingItem = false;
            GetScene().Destroy(&o);
            m_currentItem.Reset();
        }
    }
}

void Interact::UpdatePaperShow() {
    PicturePaper* paper = m_currentPaper.Get();
    if (!m_showingPaper) return;
    if (!paper) {
        m_showingPaper = false;
        m_paperStage = 0;
        return;
    }
    Object& o = paper->GetObject();
    float d = 0.f, a = 0.f;
    if (m_paperStage == 0 && m_examineTransform) {
        FlyTowards(o, *m_examineTransform, d, a);
        if (d <= 0.5f && a <= 0.5f) {
            o.SetPositionAndRotation(m_examineTransform->Position(), m_examineTransform->Rotation());
            m_paperStage = 1;
            paper->ReadPaper();
            StartSequence(PaperShowTimer());
            if (m_gameController) m_gameController->SetEffect(paper->m_pictureEffectType);
        }
    }
    if (m_paperStage == 2 && m_paperScreenTransform) {
        FlyTowards(o, *m_paperScreenTransform, d, a);
        if (d <= 1.f && a <= 1.f) {
            if (m_gameController) m_gameController->m_nextPicture = paper->m_pictureIconUI;
            m_paperStage = 0;
            m_showingPaper = false;
            GetScene().Destroy(&o);
            m_currentPaper.Reset();
            if (m_gameController) m_gameController->AddPaperPicture();
        }
    }
}

Sequence Interact::ItemShowTimer() {
    co_await WaitSeconds(m_itemShowTime);
    m_itemStage = 2;
}

Sequence Interact::PaperShowTimer() {
    co_await WaitSeconds(m_paperShowTime);
    m_paperStage = 2;
}

void Interact::DropItemCheck(int itemId) {
    if (!m_player || !m_gameController) return;
    const InputRouter& router = GetEngine().Router();
    if (!m_gameController->m_mobileTouchInput) {
        DropItemCheck(itemId, router.MousePosition());
        return;
    }
    // Touch 0: the lowest finger still down, else one that was lifted this frame (the drop that
    // calls this is the finger going up).
    const Vec2* point = nullptr;
    int lowest = 0;
    for (const auto& [id, position] : router.Touches())
        if (id != -1 && (!point || id < lowest)) {
            point = &position;
            lowest = id;
        }
    if (!point)
        for (const PointerAction& a : router.PointerActions())
            if (a.phase == PointerPhase::Up && a.pointerId != -1) {
                point = &a.position;
                break;
            }
    if (point) DropItemCheck(itemId, *point);
}

void Interact::DropItemCheck(int itemId, Vec2 screenPoint) {
    if (!m_player || m_player->locked) return;
    // No HUD check here: a drop counts wherever it lands.
    if (Object* target = RayTarget(screenPoint)) InteractWith(*target, itemId);
}

} // namespace dr
