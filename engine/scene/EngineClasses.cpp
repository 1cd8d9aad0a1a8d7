// The engine's own component classes, registered for data files. Called from the Engine
// constructor (a static library would drop self-registering objects nothing refers to).
#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/data/FieldCodec.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/ui/Ui.h"

namespace dr {

// Gives the engine's component classes the names data files know them by and describes their
// fields and operations to the registry. One local helper does this for each class: it takes the
// class's ClassInfo, names it in the Registry and hands a ClassBuilder over it to a describe
// function. Small classes are described by lambdas here, the animation and audio ones by their own
// Describe. The body runs once per process, so a second Engine finds the classes already
// registered.
void RegisterEngineClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    // The pointer only carries the type T: callers pass a typed null, and it is never
    // dereferenced. `describe` can be a lambda or a plain function, as it is just called with the
    // builder.
    auto reg = [](auto* tag, const char* name, auto describe) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // Taken by reference, so the name and the fields land on the one ClassInfo that ClassOf
        // gives for T; a copy would lose them.
        auto& info = const_cast<ClassInfo&>(ClassOf<T>());
        Registry::Instance().SetName(info, name);
        ClassBuilder<T> b(info);
        describe(b);
    };
    // Each string is the name used in data and is separate from the member beside it: a member can
    // be renamed freely, but changing its string breaks the files that use it.
    reg((RectTransform*)nullptr, "RectTransform", [](ClassBuilder<RectTransform>& c) {
        c.Field("anchorMin", &RectTransform::anchorMin);
        c.Field("anchorMax", &RectTransform::anchorMax);
        c.Field("pivot", &RectTransform::pivot);
        c.Field("anchoredPosition", &RectTransform::anchoredPosition);
        c.Field("sizeDelta", &RectTransform::sizeDelta);
    });
    reg((Image*)nullptr, "Image", [](ClassBuilder<Image>& c) {
        c.Field("sprite", &Image::sprite);
        c.Field("color", &Image::color);
        c.Field("fillAmount", &Image::fillAmount);
        c.Field("fillMethod", &Image::fillMethod);
        c.Field("raycastTarget", &Image::raycastTarget);
    });
    reg((PointerEventTrigger*)nullptr, "PointerEventTrigger", [](ClassBuilder<PointerEventTrigger>& c) {
        c.Field("onPointerDown", &PointerEventTrigger::onPointerDown);
        c.Field("onPointerUp", &PointerEventTrigger::onPointerUp);
    });
    reg((Text*)nullptr, "Text", [](ClassBuilder<Text>& c) {
        c.Field("text", &Text::text);
        c.Field("fontSize", &Text::fontSize);
        c.Field("color", &Text::color);
        c.Field("alignment", &Text::alignment);
        c.Field("raycastTarget", &Text::raycastTarget);
    });
    reg((Button*)nullptr, "Button", [](ClassBuilder<Button>& c) {
        c.Field("interactable", &Button::interactable);
        c.Field("onClick", &Button::onClick);
    });
    reg((Slider*)nullptr, "Slider", [](ClassBuilder<Slider>& c) {
        c.Field("value", &Slider::value);
        c.Field("minValue", &Slider::minValue);
        c.Field("maxValue", &Slider::maxValue);
        c.Field("interactable", &Slider::interactable);
        c.Field("onValueChanged", &Slider::onValueChanged);
    });
    // ShowHide offers methods to call by name and registers no values.
    reg((ShowHide*)nullptr, "ShowHide", [](ClassBuilder<ShowHide>& c) {
        c.Operation("Show", &ShowHide::Show);
        c.Operation("Hide", &ShowHide::Hide);
        c.Operation("Toggle", &ShowHide::Toggle);
    });
    reg((MeshRenderer*)nullptr, "MeshRenderer", [](ClassBuilder<MeshRenderer>& c) {
        c.Field("mesh", &MeshRenderer::mesh);
        c.Field("material", &MeshRenderer::material);
        c.Field("color", &MeshRenderer::color);
    });
    reg((Camera*)nullptr, "Camera", [](ClassBuilder<Camera>& c) {
        c.Field("fieldOfView", &Camera::fieldOfView);
        c.Field("nearClipPlane", &Camera::nearClipPlane);
        c.Field("farClipPlane", &Camera::farClipPlane);
        c.Field("cullingMask", &Camera::cullingMask);
        c.Field("clearColor", &Camera::clearColor);
        c.Field("depth", &Camera::depth);
        c.Field("viewport", &Camera::viewport);
    });
    // `type` holds the enum's own numbers, 0 for a spot and 2 for a point, and spotAngle is the
    // full cone, which Light::ToSpot halves.
    reg((Light*)nullptr, "Light", [](ClassBuilder<Light>& c) {
        c.Field("type", &Light::type);
        c.Field("range", &Light::range);
        c.Field("spotAngle", &Light::spotAngle);
        c.Field("intensity", &Light::intensity);
        c.Field("color", &Light::color);
    });
    // From here on the classes describe themselves, so a new field of theirs is added in the
    // class's Describe and not in this function.
    reg((ClipPlayer*)nullptr, "ClipPlayer", &ClipPlayer::Describe);
    reg((Animator*)nullptr, "Animator", &Animator::Describe);
    reg((AudioSource*)nullptr, "AudioSource", &AudioSource::Describe);
    reg((AudioListener*)nullptr, "AudioListener", &AudioListener::Describe);
}

} // namespace dr
