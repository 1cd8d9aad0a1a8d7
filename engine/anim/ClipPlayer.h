#pragma once
// ClipPlayer: plays named clips (engine/anim/Clip.h) on its object and its descendants.
//
// Designer fields:
//   clips              asset paths of the clips it can play ("clips/DoorOpen.json"); a clip is
//                      known by its name (the "name" in the file, else the file name without
//                      extension). In a scene file, a path that leaves assets/ or names no file,
//                      or a clip whose content is refused, refuses the scene (or template) as it
//                      loads, with one message naming the clip file and the place in it. Paths
//                      set from code are read when the player is created; a bad one is then
//                      logged and left out.
//   playAutomatically  plays `clip` when the player starts
//   clip               the default clip's name
//   useUnscaledTime    advance with real seconds (menus while paused) instead of scaled ones
//
// Playback: each clip has a state (time in seconds, speed multiplier, blend weight 0..1). The
// scene's AnimSystem advances every live player in step 5 of the frame and writes the blended pose:
// each animated property is the weighted mean over the playing clips that animate it (the
// active flag takes the heaviest clip's value). A non-looping clip stops at its end (time held at
// its length, or at 0 when playing backwards) and keeps its last pose. While the weights add up to
// less than 1 (a fade-in from nothing), the rest is the value the property had before any clip
// wrote it. Events fire once each time forward playback reaches their time (a clip starting at 0
// fires its events at 0); events of a clip that is fading out do not fire.
//
// Names that no clip has are logged once per player and otherwise ignored.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/anim/Clip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace dr {

template <class T> class ClassBuilder;
struct FieldInfo;

class ClipPlayer : public Component {
public:
    std::vector<ClipAsset> clips;
    bool playAutomatically = true;
    std::string clip;
    bool useUnscaledTime = false;

    // Plays `name` alone at full weight. A clip already playing continues where it is; one that is
    // not starts from 0. Every other clip stops.
    void Play(const std::string& name);
    // The default clip (`clip`).
    void Play() { Play(clip); }
    // Blends to `name` over fadeTime seconds (<= 0: at once, as Play): its weight rises linearly
    // to 1 while every other playing clip's falls to 0 and then stops. The target starts from 0
    // unless it is already playing.
    void CrossFade(const std::string& name, float fadeTime);
    // Blends several clips at once (a blend state of the Animator): each named clip moves to its
    // weight over fadeTime seconds (<= 0: at once), every other playing clip fades out. A clip that
    // starts takes the playing named clips' progress (the fraction of its length), so loops of one
    // gait stay in step. Called every frame with fadeTime 0 while a fade runs, it only changes
    // where the fade ends. A clip whose weight reaches 0 stops.
    void BlendTo(const std::vector<std::pair<std::string, float>>& weights, float fadeTime);
    // Adds a clip made at run time (a model's animation), known by its name like the others.
    // `pathPrefix` goes before each track's path ("Model/" when the bones are under the child
    // "Model"). False (logged) when a clip of that name is already there.
    bool AddClip(std::shared_ptr<const Clip> clip, const std::string& pathPrefix = {});
    // Stops every clip and rewinds them; the pose stays as it is.
    void Stop();
    void Stop(const std::string& name);

    bool IsPlaying() const;
    bool IsPlaying(const std::string& name) const;
    bool HasClip(const std::string& name) const;
    // Seconds; 0 for an unknown clip.
    float Length(const std::string& name) const;
    // Playback speed multiplier of the clip's state (1 normal, negative plays backwards).
    float Speed(const std::string& name) const;
    void SetSpeed(const std::string& name, float speed);
    // The clip state's time in seconds (0..length for a looping clip).
    float Time(const std::string& name) const;
    void SetTime(const std::string& name, float seconds);
    // Blend weight 0..1 (0 when not playing).
    float Weight(const std::string& name) const;
    // Names of the clips it has, in the order of `clips`.
    std::vector<std::string> ClipNames() const;

    // Advances by `seconds` (already scaled as the player wants), fires events, writes the pose.
    // The AnimSystem calls this; tests may call it directly.
    void Advance(float seconds);
    // Writes the pose of the current times without advancing.
    void Sample();

    void OnCreate() override;
    void OnStart() override;

    static void Describe(ClassBuilder<ClipPlayer>& c);

private:
    struct State {
        std::shared_ptr<const Clip> clip;
        float time = 0.f;
        float speed = 1.f;
        float weight = 0.f;
        float fadeFrom = 0.f;    // weight when the current fade began
        float fadeTarget = 0.f;  // weight the fade ends at (0 stops the clip)
        float fadeTime = 0.f;    // seconds; 0: no fade running
        float fadeElapsed = 0.f;
        bool playing = false;
        bool fresh = false; // events at exactly `time` have not fired yet
        std::vector<int> trackBinding; // per track of the clip: index into m_bindings
        std::string prefix;            // before each track's path
    };
    struct Binding {
        std::string path;
        ClipProperty property = ClipProperty::LocalPosition;
        std::string component, field; // ClipProperty::Field
        int width = 3;
        ClipBlend blend = ClipBlend::Linear;
        Ref<Object> target;
        Ref<Component> holder;     // the animated component, found on the target
        const FieldInfo* fieldInfo = nullptr;
        bool missingLogged = false;
        bool animated = false; // some clip wrote it in the last pose
        float rest[4] = {0.f, 0.f, 0.f, 0.f}; // its value before that
    };
    // One binding's blend while a pose is written.
    struct Accum {
        float sum[4] = {0.f, 0.f, 0.f, 0.f};
        float weight = 0.f;
        float bestWeight = -1.f;
        float best = 0.f; // the heaviest clip's value (steps)
        bool any = false;
    };
    struct PendingEvent {
        const State* state;
        const ClipEvent* event;
    };

    void EnsureLoaded();
    void Bind(State& s);
    State* Find(const std::string& name, bool log);
    const State* Find(const std::string& name) const;
    void StartFade(State& s, float target, float fadeTime);
    void StopState(State& s);
    // Moves the state's time and fires crossed events; false when a non-looping clip ended.
    bool Step(State& s, float seconds, bool fireEvents);
    void CollectEvents(const State& s, float from, float to, bool includeFrom);
    Object* Resolve(Binding& b);
    // The component field a Field binding writes (null, logged once, when there is none).
    void* ResolveField(Binding& b, Object& o);
    // Writes the blend of the playing clips (and of those that ended in this step).
    void ApplyPose(const std::vector<State*>& ended);

    std::vector<State> m_states;
    std::vector<Binding> m_bindings;
    // A binding's index by what it animates (BindingKey): a model's clips bind a few hundred
    // tracks to the same few dozen bindings, once per enemy as a scene builds.
    std::unordered_map<std::string, int> m_bindingIndex;
    std::vector<Accum> m_accum; // ApplyPose's scratch, kept so a frame allocates nothing
    std::vector<PendingEvent> m_pendingEvents;
    std::set<std::string> m_loggedNames;
    std::set<std::string> m_loggedOps;
    bool m_loaded = false;
    bool m_posing = false; // inside ApplyPose
};

} // namespace dr
