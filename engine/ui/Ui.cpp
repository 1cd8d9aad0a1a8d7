/*
 * Turns anchors into pixel rectangles and pointer actions into component callbacks. Rectangles are
 * computed on every call, climbing from parent to parent up to the screen, so hit tests and
 * sliders work with the current layout. OnInput hit-tests a pointer once, when it goes down, and
 * keeps the handler it found in m_presses under the pointer's id. Moves and the release go to that
 * handler wherever the pointer is by then, and are skipped for a pointer with no recorded press.
 */
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/input/InputRouter.h"

namespace dr {

namespace {
Rect ParentRect(const RectTransform& rt) {
    for (Object* p = rt.GetObject().Parent(); p; p = p->Parent())
        if (auto* prt = p->GetComponent<RectTransform>()) return prt->ScreenRect();
    Vec2 screen = rt.GetScene().Services().ScreenSize();
    return Rect{0.f, 0.f, screen.x, screen.y};
}
} // namespace

void RectTransform::OnCreate() { GetScene().System<UiSystem>(); }

float CanvasScaler::ScaleFactor() const {
    Vec2 screen = GetScene().Services().ScreenSize();
    // A zero or negative size has no usable logarithm, so it means no scaling.
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || screen.x <= 0.f || screen.y <= 0.f) return 1.f;
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending logarithms lets opposite ratios cancel: twice the width and half the height give 1
    // and -1, and a match of 0.5 yields 2^0 = 1, where a plain average of the ratios would give
    // 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float UiScale(const Component& c) {
    // A disabled scaler is passed over and the climb goes on; factors of nested scalers are not
    // multiplied.
    for (const Object* o = &c.GetObject(); o; o = o->Parent())
        if (auto* scaler = o->GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) return scaler->ScaleFactor();
    return 1.f;
}

Rect RectTransform::ScreenRect() const {
    Rect parent = ParentRect(*this);
    if (auto* safe = GetComponent<SafeArea>(); safe && safe->Enabled()) {
        // Anchored inside the part of the parent that nothing covers.
        const Vec2 screen = GetScene().Services().ScreenSize();
        const Vec4 inset = GetScene().Services().SafeInsets();
        const float x0 = std::max(parent.x, inset.x), y0 = std::max(parent.y, inset.y);
        const float x1 = std::min(parent.Right(), screen.x - inset.z), y1 = std::min(parent.Top(), screen.y - inset.w);
        // Insets count from the screen's edges, so a parent already clear of them keeps its size.
        // One wholly covered gets zero width or height, not a negative one.
        parent = Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    const float scale = UiScale(*this);
    Vec2 origin{parent.x, parent.y}, extent{parent.width, parent.height};
    Vec2 boxMin = origin + anchorMin * extent;
    Vec2 boxMax = origin + anchorMax * extent;
    // Only offsets are scaled, since the anchor box already follows the parent. For a parent 1000
    // wide at x 0, anchors and pivot 0.5, sizeDelta 100, anchoredPosition 10 and scale 2: the box
    // is a point at 500, the size 200, the pivot at 520 and the left edge at 420.
    Vec2 size = (boxMax - boxMin) + sizeDelta * scale;
    Vec2 pivotPos = boxMin + (boxMax - boxMin) * pivot + anchoredPosition * scale;
    Vec2 min = pivotPos - size * pivot;
    return Rect{min.x, min.y, size.x, size.y};
}

Vec2 RectTransform::Size() const {
    Rect r = ScreenRect();
    return Vec2{r.width, r.height} / UiScale(*this);
}

Vec2 RectTransform::PivotPosition() const {
    Rect r = ScreenRect();
    return Vec2{r.x, r.y} + Vec2{r.width, r.height} * pivot;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* /*camera*/,
                                        Vec2& local) {
    // Screen-space overlay: no projection, only the offset from the pivot.
    local = (screenPoint - rect.PivotPosition()) / UiScale(rect);
    return true;
}

void Button::OnPointerDown(const PointerEvent&) { m_pressed = interactable; }

void Button::OnPointerUp(const PointerEvent& e) {
    bool pressed = m_pressed;
    // Cleared ahead of the early returns, so a cancelled click leaves no press behind.
    m_pressed = false;
    if (!pressed || !interactable) return;
    // A release outside the button cancels the click.
    auto* rt = GetComponent<RectTransform>();
    if (rt && !rt->ScreenRect().Contains(e.position)) return;
    onClick.Invoke();
}

void Slider::SetValue(float v) {
    // A NaN would pass the clamp and end up stored as a setting: a slider only holds numbers.
    if (!std::isfinite(v)) return;
    // std::clamp needs its low bound first, and a slider may run backwards with minValue above
    // maxValue.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (v == value) return;
    value = v;
    onValueChanged.Invoke();
}

float Slider::NormalizedValue() const {
    // The signs cancel in a backwards range: from 10 to 0, a value of 8 gives -2 / -10 = 0.2.
    return maxValue != minValue ? (value - minValue) / (maxValue - minValue) : 0.f;
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    // `value` can be written directly, past SetValue's checks, so the share may be out of range or
    // not finite here.
    t = std::isfinite(t) ? std::clamp(t, 0.f, 1.f) : 0.f;
    if (fillRect) {
        fillRect->anchorMin.x = 0.f;
        fillRect->anchorMax.x = t;
    }
    if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = t;
    // The text is rebuilt only when the shown percentage changes: this runs every frame.
    const int percent = int(std::lround(t * 100.f));
    // The label is compared too, so a newly assigned one is filled in even when the percentage
    // stays the same.
    if (valueText && (percent != m_shownPercent || valueText != m_shownIn)) {
        valueText->text = std::to_string(percent) + "%";
        m_shownPercent = percent;
        m_shownIn = valueText;
    }
}

void Slider::SetFromPointer(const PointerEvent& e) {
    if (!interactable) return;
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->ScreenRect();
    float t = r.width > 0.f ? std::clamp((e.position.x - r.x) / r.width, 0.f, 1.f) : 0.f;
    if (!std::isfinite(t)) return; // a pointer at NaN points nowhere
    SetValue(minValue + (maxValue - minValue) * t);
}

Object* UiSystem::HitTest(Vec2 p) const {
    Object* top = nullptr;
    m_scene.Walk([&](Object& o) {
        if (!o.ActiveInHierarchy()) return false;
        auto* rt = o.GetComponent<RectTransform>();
        auto* img = o.GetComponent<Image>();
        auto* txt = o.GetComponent<Text>();
        bool target = (img && img->IsLive() && img->raycastTarget) || (txt && txt->IsLive() && txt->raycastTarget);
        // The walk never stops at a match: each later one replaces it, which leaves the topmost.
        if (rt && target && rt->ScreenRect().Contains(p)) top = &o;
        return true;
    });
    return top;
}

bool UiSystem::IsPointerOverUi(int pointerId) const {
    auto& router = m_scene.Services().Get<InputRouter>();
    if (pointerId == -1) return HitTest(router.MousePosition()) != nullptr;
    auto it = router.Touches().find(pointerId);
    return it != router.Touches().end() && HitTest(it->second) != nullptr;
}

Object* UiSystem::HandlerFor(Object* hit) const {
    // The hit object itself need not handle events: a picture inside a button leads up to the
    // button, while one with no handler above it shields whatever lies beneath.
    for (Object* o = hit; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->IsLive() && c->WantsPointerEvents()) return o;
    return nullptr;
}

void UiSystem::Send(Object* target, PointerCall call, const PointerEvent& e) {
    // Iterates over a copy, since a callback may add components and upset a loop over the object's
    // own list.
    std::vector<Component*> comps;
    for (auto& c : target->Components()) comps.push_back(c.get());
    for (Component* c : comps) {
        if (!c->IsLive() || !c->WantsPointerEvents()) continue;
        switch (call) {
        case PointerCall::Down: c->OnPointerDown(e); break;
        case PointerCall::Drag: c->OnDrag(e); break;
        case PointerCall::Up: c->OnPointerUp(e); break;
        case PointerCall::EndDrag: c->OnEndDrag(e); break;
        }
    }
}

void UiSystem::OnInput() {
    for (const PointerAction& a : m_scene.Services().Get<InputRouter>().PointerActions()) {
        PointerEvent e;
        e.pointerId = a.pointerId;
        e.position = a.position;
        if (a.phase == PointerPhase::Down) {
            Object* target = HandlerFor(HitTest(a.position));
            // Stored even without a target, so a new press replaces any earlier one under the same
            // id.
            m_presses[a.pointerId] = Press{Ref<Object>(target), a.position, a.position, false};
            if (!target) continue;
            e.pressPosition = a.position;
            Send(target, PointerCall::Down, e);
            continue;
        }
        auto it = m_presses.find(a.pointerId);
        if (it == m_presses.end()) continue;
        Press& p = it->second;
        e.pressPosition = p.pressPosition;
        e.delta = a.position - p.last;
        p.last = a.position;
        Object* target = p.target.Get();
        if (a.phase == PointerPhase::Move) {
            if (target && target->ActiveInHierarchy()) {
                // Set only when a drag is sent on, so EndDrag never arrives without one. Any move
                // counts, however short.
                p.dragged = true;
                Send(target, PointerCall::Drag, e);
            }
            continue;
        }
        // Copied out because erasing the entry ends the life of `p`; the press is already
        // forgotten when the callbacks run.
        bool dragged = p.dragged;
        m_presses.erase(it);
        if (target && target->ActiveInHierarchy()) {
            Send(target, PointerCall::Up, e);
            if (dragged) Send(target, PointerCall::EndDrag, e);
        }
    }
}

} // namespace dr
