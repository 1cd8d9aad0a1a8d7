#pragma once
// The user-interface model: rectangles laid out in screen pixels (origin bottom-left, +Y up),
// images, and pointer events dispatched to the topmost element under the pointer.
//
// Layout (per RectTransform, relative to the parent's rectangle, or the screen for a root):
//   the anchor box spans anchorMin..anchorMax of the parent (fractions); the rectangle's size is
//   the anchor box's size plus sizeDelta; its pivot (a fraction of its own size) sits at
//   anchoredPosition from the point of the anchor box the pivot names.
//
// Pointer dispatch (step 1 of the frame): a pointer going down hits the topmost raycast target
// (an active Image with raycastTarget, later in scene order = drawn later = on top); the event
// goes to the nearest object from there up that has a component wanting pointer events. That
// object then receives the pointer's drags, its up and, when it was dragged, its end of drag.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/ui/UiDraw.h" // Rect: pixels, origin bottom-left

namespace dr {


class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.f}; // pixels
    Vec2 sizeDelta{100.f};      // pixels

    // Makes sure the scene dispatches pointer events once it has a user interface.
    void OnCreate() override;

    // The rectangle on screen, in pixels (offsets and sizes times UiScale).
    Rect ScreenRect() const;
    // The pivot's position on screen.
    Vec2 PivotPosition() const;
    // The rectangle's size in its own layout units (screen pixels divided by UiScale), the units
    // of anchoredPosition and sizeDelta.
    Vec2 Size() const;
};

// Scales a canvas with the screen: layouts are authored for referenceResolution, and on another
// screen every offset and size below this object (and text sizes) is multiplied by one factor,
// 2^lerp(log2(width ratio), log2(height ratio), matchWidthOrHeight), so a phone in any
// resolution shows the same layout.
class CanvasScaler : public Component {
public:
    Vec2 referenceResolution{1280.f, 720.f};
    float matchWidthOrHeight = 0.5f; // 0 follows the width, 1 the height
    float ScaleFactor() const;
};

// Anchors its object inside the part of its parent's rectangle that nothing covers on screen
// (EngineServices::SafeInsets), so a panel stretched over it, and the controls under that, stay
// clear of a phone's cut-out and rounded corners.
class SafeArea : public Component {};

// The factor of the nearest CanvasScaler on the component's object or an ancestor; 1 without.
float UiScale(const Component& c);

// Screen point to a point relative to the rectangle's pivot, in layout units. The camera is the one that saw the
// press (nullptr for a screen-space overlay, the only kind so far). False when it cannot convert.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Component* camera,
                                        Vec2& local);

class Image : public Component {
public:
    enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };
    std::string sprite;     // picture name (assets/sprites/NAME.png); empty draws a plain rectangle
    Color color{1.f};
    float fillAmount = 1.f; // 0..1 of the rectangle shown, along fillMethod
    FillMethod fillMethod = FillMethod::None;
    bool raycastTarget = true;
};

// A text label drawn inside its rectangle.
class Text : public Component {
public:
    enum class Align { Left = 0, Centre = 1, Right = 2 };
    // Where the block of lines sits in the rectangle's height. Middle centres it, so a line
    // added below moves the ones above up by half a line; Top keeps the first line where it is.
    enum class VerticalAlign { Middle = 0, Top = 1, Bottom = 2 };
    std::string text;
    float fontSize = 24.f; // pixels
    std::string font;      // a font asset; empty for the UI face
    Color color{1.f};
    Align alignment = Align::Left;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    bool raycastTarget = false;
};

// A clickable button: a press and a release over the same button, while interactable, calls
// onClick. Its image (on the same object) is what the pointer hits.
class Button : public Component {
public:
    bool interactable = true;
    EventList onClick;
    bool WantsPointerEvents() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    bool m_pressed = false;
};

// A horizontal slider: value between minValue and maxValue, set by pressing and dragging across
// its rectangle. onValueChanged is called with nothing; readers take `value`.
//
// What it shows follows the value every frame (code may also write `value` directly): the fill's
// rectangle spans from the left edge to the value (its horizontal anchors 0 .. the value's share
// of the range), the handle's stands at the value (both horizontal anchors there), and the value
// text reads the share as a whole percentage ("75%"). Each of the three is optional.
class Slider : public Component {
public:
    float value = 0.f;
    float minValue = 0.f;
    float maxValue = 1.f;
    bool interactable = true;
    EventList onValueChanged;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Text* valueText = nullptr;

    void SetValue(float v);
    float NormalizedValue() const;
    bool WantsPointerEvents() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override { SetFromPointer(e); }
    void OnDrag(const PointerEvent& e) override { SetFromPointer(e); }
    void OnCreate() override { UpdateVisuals(); }
    void OnFrame() override { UpdateVisuals(); }
    // Lays out the fill and the handle and writes the value text for the current value.
    void UpdateVisuals();

private:
    void SetFromPointer(const PointerEvent& e);
    int m_shownPercent = -1;     // what valueText reads now
    const Text* m_shownIn = nullptr;
};

// Lets event lists show and hide its object (panels and windows open and close that way).
class ShowHide : public Component {
public:
    void Show() { GetObject().SetActive(true); }
    void Hide() { GetObject().SetActive(false); }
    void Toggle() { GetObject().SetActive(!GetObject().ActiveSelf()); }
};

// Calls designer-wired events on a press and a release over its object (on-screen buttons).
class PointerEventTrigger : public Component {
public:
    EventList onPointerDown;
    EventList onPointerUp;
    bool WantsPointerEvents() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { onPointerDown.Invoke(); }
    void OnPointerUp(const PointerEvent&) override { onPointerUp.Invoke(); }
};

class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene) : m_scene(scene) {}
    int Order() const override { return -100; }
    void OnInput() override;

    // The topmost raycast target under a screen point, nullptr if none.
    Object* HitTest(Vec2 screenPoint) const;
    // True when the pointer (-1 the mouse, else a finger) is over a user-interface element.
    bool IsPointerOverUi(int pointerId) const;
    // Also usable with a position.
    bool IsPointOverUi(Vec2 screenPoint) const { return HitTest(screenPoint) != nullptr; }

private:
    // Which pointer callback Send() calls.
    enum class PointerCall { Down, Drag, Up, EndDrag };
    struct Press {
        Ref<Object> target;
        Vec2 pressPosition{0.f};
        Vec2 last{0.f};
        bool dragged = false;
    };
    Object* HandlerFor(Object* hit) const;
    void Send(Object* target, PointerCall call, const PointerEvent& e);

    Scene& m_scene;
    std::unordered_map<int, Press> m_presses;
};

} // namespace dr
