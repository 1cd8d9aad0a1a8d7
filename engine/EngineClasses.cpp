// The engine's own component classes, registered for data files. Called from the Engine
// constructor (a static library would drop self-registering objects nothing refers to).
#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/data/FieldCodec.h" // AssetName
#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/level/LevelGeometry.h"
#include "engine/level/LevelPlanField.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/LevelRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightFlicker.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ModelRenderer.h"
#include "engine/scene/ScanlinesEffect.h"
#include "engine/scene/ViewEffects.h"
#include "engine/scene/SceneLighting.h"
#include "engine/ui/Ui.h"

namespace dr {

// Each block below pairs a class name with a callback that lists, through a ClassBuilder, the keys
// for that class and the members behind them. The compiler checks the member pointers but not the
// strings: renaming a member breaks the build here, while renaming a string changes what data
// files must contain.
void RegisterEngineClasses() {
    // The flag is shared by the whole process, so when a second Engine is constructed its call
    // returns at once and nothing is registered twice from here.
    static bool done = false;
    if (done) return;
    done = true;
    // What DR_REGISTER does for gameplay classes, called here instead of at static start-up.
    auto reg = [](auto* tag, const char* name, auto describe) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // T comes from the type of the tag alone; the pointer is null and is never followed. A
        // typed null lets the calls below pick a class without the awkward syntax for explicit
        // template arguments on a lambda. As describe is auto too, it can be a lambda or a
        // function pointer.
        Registration<T>(name, describe);
    };
    reg((RectTransform*)nullptr, "RectTransform", [](ClassBuilder<RectTransform>& c) {
        c.Field("anchorMin", &RectTransform::anchorMin);
        c.Field("anchorMax", &RectTransform::anchorMax);
        c.Field("pivot", &RectTransform::pivot);
        c.Field("anchoredPosition", &RectTransform::anchoredPosition);
        c.Field("sizeDelta", &RectTransform::sizeDelta);
    });
    reg((Image*)nullptr, "Image", [](ClassBuilder<Image>& c) {
        // AssetName ties the field to a kind of asset, here a sprite; a plain Field call gives
        // only the key and the member.
        c.Field("sprite", &Image::sprite, AssetName{AssetKind::Sprite, true});
        c.Field("color", &Image::color);
        c.Field("fillAmount", &Image::fillAmount);
        c.Field("fillMethod", &Image::fillMethod);
        c.Field("raycastTarget", &Image::raycastTarget);
    });
    reg((PointerEventTrigger*)nullptr, "PointerEventTrigger", [](ClassBuilder<PointerEventTrigger>& c) {
        // Both handlers are registered with Field, not Operation, so they are values held by the
        // component. Operation is for member functions, as in ShowHide below.
        c.Field("onPointerDown", &PointerEventTrigger::onPointerDown);
        c.Field("onPointerUp", &PointerEventTrigger::onPointerUp);
    });
    reg((Text*)nullptr, "Text", [](ClassBuilder<Text>& c) {
        c.Field("text", &Text::text);
        c.Field("fontSize", &Text::fontSize);
        c.Field("font", &Text::font);
        c.Field("color", &Text::color);
        c.Field("alignment", &Text::alignment);
        c.Field("verticalAlignment", &Text::verticalAlignment);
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
        c.Field("fillRect", &Slider::fillRect);
        c.Field("handleRect", &Slider::handleRect);
        c.Field("valueText", &Slider::valueText);
    });
    reg((CanvasScaler*)nullptr, "CanvasScaler", [](ClassBuilder<CanvasScaler>& c) {
        c.Field("referenceResolution", &CanvasScaler::referenceResolution);
        c.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    });
    // SafeArea has no field or operation to list, but its name still has to be registered, so the
    // callback is empty and its builder parameter unnamed.
    reg((SafeArea*)nullptr, "SafeArea", [](ClassBuilder<SafeArea>&) {});
    reg((ShowHide*)nullptr, "ShowHide", [](ClassBuilder<ShowHide>& c) {
        // ShowHide registers only operations: each string is bound to a member function, so there
        // are actions to name but no value to set.
        c.Operation("Show", &ShowHide::Show);
        c.Operation("Hide", &ShowHide::Hide);
        c.Operation("Toggle", &ShowHide::Toggle);
    });
    reg((LevelRenderer*)nullptr, "LevelRenderer", [](ClassBuilder<LevelRenderer>& c) {
        // One material entry serves the whole renderer, while floor, wall, ceiling and door frame
        // each have their own colour, texture and UV scale entries. A fifth kind of surface would
        // need a line in each of those three groups.
        c.Field("material", &LevelRenderer::material, AssetName{AssetKind::Material, true});
        c.Field("floorColor", &LevelRenderer::floorColor);
        c.Field("wallColor", &LevelRenderer::wallColor);
        c.Field("ceilingColor", &LevelRenderer::ceilingColor);
        c.Field("doorFrameColor", &LevelRenderer::doorFrameColor);
        c.Field("floorTextures", &LevelRenderer::floorTextures, AssetName{AssetKind::Texture, true});
        c.Field("wallTextures", &LevelRenderer::wallTextures, AssetName{AssetKind::Texture, true});
        c.Field("ceilingTextures", &LevelRenderer::ceilingTextures, AssetName{AssetKind::Texture, true});
        c.Field("doorFrameTextures", &LevelRenderer::doorFrameTextures, AssetName{AssetKind::Texture, true});
        c.Field("floorUvScale", &LevelRenderer::floorUvScale);
        c.Field("wallUvScale", &LevelRenderer::wallUvScale);
        c.Field("ceilingUvScale", &LevelRenderer::ceilingUvScale);
        c.Field("doorFrameUvScale", &LevelRenderer::doorFrameUvScale);
    });
    reg((MeshRenderer*)nullptr, "MeshRenderer", [](ClassBuilder<MeshRenderer>& c) {
        c.Field("mesh", &MeshRenderer::mesh);
        c.Field("material", &MeshRenderer::material, AssetName{AssetKind::Material, true});
        c.Field("color", &MeshRenderer::color);
        c.Field("isStatic", &MeshRenderer::isStatic);
        c.Field("textures", &MeshRenderer::textures, AssetName{AssetKind::Texture, true});
        c.Field("sprite", &MeshRenderer::sprite, AssetName{AssetKind::Sprite, true});
        c.Field("uvScale", &MeshRenderer::uvScale);
    });
    reg((BoxCollider*)nullptr, "BoxCollider", [](ClassBuilder<BoxCollider>& c) {
        // The key is spelled "center" although the member is m_centre. The other colliders and
        // CharacterController below differ in the same way, and data has to use the key's
        // spelling.
        c.Field("center", &BoxCollider::m_centre);
        c.Field("size", &BoxCollider::m_size);
        c.Field("isTrigger", &BoxCollider::m_isTrigger);
        // Field() is given a bare member pointer, and a write through one runs none of the
        // collider's own code, so MarkChanged is named as the hook for such writes. The call names
        // no key, so a field added to this block needs no hook of its own.
        c.OnFieldSet(&BoxCollider::MarkChanged);
    });
    reg((SphereCollider*)nullptr, "SphereCollider", [](ClassBuilder<SphereCollider>& c) {
        c.Field("center", &SphereCollider::m_centre);
        c.Field("radius", &SphereCollider::m_radius);
        c.Field("isTrigger", &SphereCollider::m_isTrigger);
        c.OnFieldSet(&SphereCollider::MarkChanged);
    });
    reg((CapsuleCollider*)nullptr, "CapsuleCollider", [](ClassBuilder<CapsuleCollider>& c) {
        c.Field("center", &CapsuleCollider::m_centre);
        c.Field("radius", &CapsuleCollider::m_radius);
        c.Field("height", &CapsuleCollider::m_height);
        c.Field("isTrigger", &CapsuleCollider::m_isTrigger);
        c.OnFieldSet(&CapsuleCollider::MarkChanged);
    });
    reg((MeshCollider*)nullptr, "MeshCollider", [](ClassBuilder<MeshCollider>& c) {
        // Unlike the box, sphere and capsule above, the mesh collider registers neither an
        // isTrigger key nor any dimension, only its centre.
        c.Field("center", &MeshCollider::m_centre);
        c.OnFieldSet(&MeshCollider::MarkChanged);
    });
    reg((Rigidbody*)nullptr, "Rigidbody", [](ClassBuilder<Rigidbody>& c) {
        c.Field("isKinematic", &Rigidbody::m_isKinematic);
        c.Field("mass", &Rigidbody::m_mass);
        c.Field("useGravity", &Rigidbody::m_useGravity);
        // The body names TellColliders where the colliders name MarkChanged: its fields live on
        // the Rigidbody, so a collider's own hook does not cover them.
        c.OnFieldSet(&Rigidbody::TellColliders);
    });
    reg((CharacterController*)nullptr, "CharacterController", [](ClassBuilder<CharacterController>& c) {
        c.Field("height", &CharacterController::height);
        c.Field("radius", &CharacterController::radius);
        c.Field("center", &CharacterController::centre);
        c.Field("stepOffset", &CharacterController::stepOffset);
        c.Field("slopeLimit", &CharacterController::slopeLimit);
        c.Field("skinWidth", &CharacterController::skinWidth);
        c.Field("pushMassLimit", &CharacterController::pushMassLimit);
    });
    reg((NavAgent*)nullptr, "NavAgent", [](ClassBuilder<NavAgent>& c) {
        c.Field("speed", &NavAgent::speed);
        c.Field("stoppingDistance", &NavAgent::stoppingDistance);
        c.Field("radius", &NavAgent::radius);
        c.Field("height", &NavAgent::height);
        c.Field("baseOffset", &NavAgent::baseOffset);
        c.Field("acceleration", &NavAgent::acceleration);
        c.Field("angularSpeed", &NavAgent::angularSpeed);
    });
    reg((NavDoor*)nullptr, "NavDoor", [](ClassBuilder<NavDoor>& c) {
        c.Field("doorName", &NavDoor::doorName);
        c.Field("width", &NavDoor::width);
        c.Field("depth", &NavDoor::depth);
        // There are two ways to reach this state: the field is bound straight to the member, while
        // the SetPassable operation runs that method's code.
        c.Field("passable", &NavDoor::passable);
        c.Operation("SetPassable", &NavDoor::SetPassable);
    });
    reg((LevelGeometry*)nullptr, "LevelGeometry", [](ClassBuilder<LevelGeometry>& c) {
        c.Field("plan", &LevelGeometry::plan);
    });
    reg((Camera*)nullptr, "Camera", [](ClassBuilder<Camera>& c) {
        c.Field("fieldOfView", &Camera::fieldOfView);
        c.Field("nearClipPlane", &Camera::nearClipPlane);
        c.Field("farClipPlane", &Camera::farClipPlane);
        c.Field("cullingMask", &Camera::cullingMask);
        c.Field("clearColor", &Camera::clearColor);
        // The key "depth" is also used by NavDoor and LightFlicker. Each callback gets a builder
        // for its own class, so the three entries are bound to three unrelated members.
        c.Field("depth", &Camera::depth);
        c.Field("viewport", &Camera::viewport);
    });
    reg((Light*)nullptr, "Light", [](ClassBuilder<Light>& c) {
        c.Field("type", &Light::type);
        c.Field("range", &Light::range);
        c.Field("spotAngle", &Light::spotAngle);
        c.Field("intensity", &Light::intensity);
        c.Field("color", &Light::color);
        c.Field("offset", &Light::offset);
        c.Field("beamCore", &Light::beamCore);
        c.Field("spill", &Light::spill);
        c.Field("spillWidth", &Light::spillWidth);
        c.Field("spillToViewEdge", &Light::spillToViewEdge);
        c.Field("falloff", &Light::falloff);
        c.Field("castShadows", &Light::castShadows);
        c.Field("shadowNormalBias", &Light::shadowNormalBias);
        c.Field("shadowSlopeBias", &Light::shadowSlopeBias);
        c.Field("shadowDepthBias", &Light::shadowDepthBias);
        // Light is the only class described inside this function that also names a ContentCheck.
        // When a light field is added or its meaning changes, look at CheckContent as well as at
        // this list.
        c.ContentCheck(&Light::CheckContent);
    });
    reg((LightFlicker*)nullptr, "LightFlicker", [](ClassBuilder<LightFlicker>& c) {
        c.Field("rate", &LightFlicker::rate);
        c.Field("depth", &LightFlicker::depth);
        c.Field("dropout", &LightFlicker::dropout);
        c.Field("seed", &LightFlicker::seed);
    });
    reg((SceneLighting*)nullptr, "SceneLighting", [](ClassBuilder<SceneLighting>& c) {
        c.Field("ambient", &SceneLighting::ambient);
        c.Field("fogColor", &SceneLighting::fogColor);
        c.Field("fogDensity", &SceneLighting::fogDensity);
    });
    reg((ScanlinesEffect*)nullptr, "ScanlinesEffect", [](ClassBuilder<ScanlinesEffect>& c) {
        // Scanlines, film grain and vignette each take their shader from a field of the Shader
        // asset kind, so the choice is not fixed in this function. The remaining keys belong to
        // each effect separately: "tint", for example, is registered once for film grain and once
        // for vignette.
        c.Field("shader", &ScanlinesEffect::shader, AssetName{AssetKind::Shader, true});
        c.Field("lineWidth", &ScanlinesEffect::lineWidth);
        c.Field("hardness", &ScanlinesEffect::hardness);
        c.Field("displacementSpeed", &ScanlinesEffect::displacementSpeed);
    });
    reg((FilmGrainEffect*)nullptr, "FilmGrainEffect", [](ClassBuilder<FilmGrainEffect>& c) {
        c.Field("shader", &FilmGrainEffect::shader, AssetName{AssetKind::Shader, true});
        c.Field("grain", &FilmGrainEffect::grain);
        c.Field("tint", &FilmGrainEffect::tint);
        c.Field("saturation", &FilmGrainEffect::saturation);
        c.Field("flicker", &FilmGrainEffect::flicker);
    });
    reg((VignetteEffect*)nullptr, "VignetteEffect", [](ClassBuilder<VignetteEffect>& c) {
        c.Field("shader", &VignetteEffect::shader, AssetName{AssetKind::Shader, true});
        c.Field("tint", &VignetteEffect::tint);
        c.Field("radius", &VignetteEffect::radius);
        c.Field("softness", &VignetteEffect::softness);
        c.Field("pulse", &VignetteEffect::pulse);
    });
    // From here on the classes supply their own Describe function, which reg takes in place of a
    // lambda. Animator's is in engine/anim/Animator.cpp. A new field for one of these six goes
    // into its Describe, and this list keeps only the class and its name.
    reg((ClipPlayer*)nullptr, "ClipPlayer", &ClipPlayer::Describe);
    reg((ModelRenderer*)nullptr, "ModelRenderer", &ModelRenderer::Describe);
    reg((BoneAttachment*)nullptr, "BoneAttachment", &BoneAttachment::Describe);
    reg((Animator*)nullptr, "Animator", &Animator::Describe);
    reg((AudioSource*)nullptr, "AudioSource", &AudioSource::Describe);
    reg((AudioListener*)nullptr, "AudioListener", &AudioListener::Describe);
}

} // namespace dr
