/*
 * Plays keyframed clips on an object and its children by blending the playing clips into one value
 * per animated property. Each clip becomes a State, and Bind maps its tracks to shared Bindings,
 * so two clips moving the same property add into the same slot. Play, CrossFade and BlendTo only
 * change weights, fades and times. Advance then runs the fades, steps the playing clips and
 * collects crossed events, ApplyPose writes the result, and the events are called last. The clip
 * list is read once, by EnsureLoaded, before a name is looked up.
 */
#include "engine/anim/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimSystem.h"
#include "engine/anim/Clip.h"
#include "engine/core/EventList.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"

namespace dr {

// A null path gives an empty asset and counts as success. A path that fails to load returns false
// with the reason in error, and the asset keeps its path but has no clip.
FieldType FieldTypeOf<ClipAsset>::Make() {
    FieldType t;
    t.kind = FieldKind::Asset;
    t.assetWhat = "the asset path of a clip";
    t.assetKind = int(AssetKind::Clip);
    t.loadAsset = [](void* p, const std::string* path, std::string& error) {
        auto& asset = *static_cast<ClipAsset*>(p);
        asset = ClipAsset();
        if (!path) return true;
        asset.path = *path;
        asset.clip = Clip::Load(*path, error);
        return asset.clip != nullptr;
    };
    t.assetPath = [](const void* p) { return static_cast<const ClipAsset*>(p)->path; };
    return t;
}

void ClipPlayer::Describe(ClassBuilder<ClipPlayer>& c) {
    c.Field("clips", &ClipPlayer::clips);
    c.Field("playAutomatically", &ClipPlayer::playAutomatically);
    c.Field("clip", &ClipPlayer::clip);
    c.Field("useUnscaledTime", &ClipPlayer::useUnscaledTime);
    // Play and Stop are overloaded, so the casts pick which one is exposed: Play with a clip name,
    // Stop for every clip.
    c.Operation("Play", static_cast<void (ClipPlayer::*)(const std::string&)>(&ClipPlayer::Play));
    c.Operation("Stop", static_cast<void (ClipPlayer::*)()>(&ClipPlayer::Stop));
}

namespace {
// A clip's track resolved to one property of one object of the player (shared by every clip that
// animates the same thing, so their values blend).
struct TrackKey {
    std::string path;
    ClipProperty property;
};
} // namespace

static float StartTime(const Clip& c, float speed);

void ClipPlayer::OnCreate() {
    EnsureLoaded();
    GetScene().System<AnimSystem>().Add(this);
}

void ClipPlayer::OnStart() {
    // Another component may already have chosen what plays in its own start.
    if (playAutomatically && !clip.empty() && !IsPlaying()) Play(clip);
}

// Turns the clips list into states, once. The flag is set before the work, so clips that failed
// aren't tried again and later changes to the list have no effect.
void ClipPlayer::EnsureLoaded() {
    if (m_loaded) return;
    m_loaded = true;
    const std::string where = "ClipPlayer on '" + GetObject().Path() + "': ";
    for (const ClipAsset& asset : clips) {
        const std::string& path = asset.path;
        std::string error;
        // Assets filled in by the field system already carry their clip; one given only a path in
        // code is read here.
        auto c = asset.clip ? asset.clip : Clip::Load(path, error);
        if (!c) {
            Log::Error(where + error);
            continue;
        }
        bool dup = std::any_of(m_states.begin(), m_states.end(), [&](const State& s) { return s.clip->name == c->name; });
        if (dup) {
            Log::Warning(where + "two clips are named '" + c->name + "'; '" + path + "' is left out");
            continue;
        }
        State s;
        s.clip = std::move(c);
        m_states.push_back(std::move(s));
    }
    for (State& s : m_states) Bind(s);
}

// One binding per (path, property) over every clip.
namespace {
// What a binding animates, as one string: the path, the property and a component field's names
// (a path or class name never holds the separator, a control character).
void BindingKey(std::string& key, const std::string& path, const ClipTrack& t) {
    // The separators keep component "ab" with field "c" apart from "a" with "bc". The caller
    // passes the same string for each track, and assign reuses its storage.
    key.assign(path);
    key += '\x1f';
    key += char('0' + int(t.property));
    key += t.component;
    key += '\x1f';
    key += t.field;
}
} // namespace

// Gives each track an index into m_bindings, making a binding the first time its key appears.
// Indices are stored, not pointers, because m_bindings grows as clips are bound. ApplyPose needs
// trackBinding to be as long as the track list.
void ClipPlayer::Bind(State& s) {
    s.trackBinding.clear();
    s.trackBinding.reserve(s.clip->tracks.size());
    if (m_bindings.empty()) {
        m_bindings.reserve(s.clip->tracks.size());
        m_bindingIndex.reserve(s.clip->tracks.size());
    }
    // A model's clips mostly animate the same tracks in the same order: a track equal to the one
    // at its index in the clip bound before (under the same prefix) takes that one's binding.
    const State* before = nullptr;
    // The size test accepts only states that are already bound; those still waiting their turn in
    // EnsureLoaded have an empty list.
    for (const State& other : m_states)
        if (&other != &s && other.prefix == s.prefix && other.trackBinding.size() == other.clip->tracks.size())
            before = &other;
    std::string path, key;
    for (size_t i = 0; i < s.clip->tracks.size(); ++i) {
        const ClipTrack& t = s.clip->tracks[i];
        if (before && i < before->clip->tracks.size()) {
            const ClipTrack& o = before->clip->tracks[i];
            if (o.property == t.property && o.path == t.path && o.component == t.component && o.field == t.field) {
                s.trackBinding.push_back(before->trackBinding[i]);
                continue;
            }
        }
        // A prefix ends in a slash. With "Model/", a track at "Hips" becomes "Model/Hips", while a
        // track with an empty path means the object "Model" itself, so the slash is cut off.
        if (s.prefix.empty()) path = t.path;
        else if (t.path.empty()) path.assign(s.prefix, 0, s.prefix.size() - 1);
        else {
            path.assign(s.prefix);
            path += t.path;
        }
        BindingKey(key, path, t);
        // Offers the index the next binding would get; a known key keeps its old one. Width and
        // blend come from the track that made the binding.
        auto [it, added] = m_bindingIndex.try_emplace(key, int(m_bindings.size()));
        if (added) {
            Binding b;
            b.path = path;
            b.property = t.property;
            b.component = t.component;
            b.field = t.field;
            b.width = t.width;
            b.blend = t.blend;
            m_bindings.push_back(std::move(b));
        }
        s.trackBinding.push_back(it->second);
    }
}

// The parameter hides the field of the same name. Listed clips are loaded first, so on a name
// clash they win over the added one.
bool ClipPlayer::AddClip(std::shared_ptr<const Clip> clip, const std::string& pathPrefix) {
    EnsureLoaded();
    if (!clip) return false;
    if (std::any_of(m_states.begin(), m_states.end(), [&](const State& s) { return s.clip->name == clip->name; })) {
        Log::Warning("ClipPlayer on '" + GetObject().Path() + "': two clips are named '" + clip->name +
                     "'; the one added later is left out");
        return false;
    }
    // States are referred to by address only within one Advance; growing the list is safe here.
    State s;
    s.clip = std::move(clip);
    s.prefix = pathPrefix.empty() || pathPrefix.back() == '/' ? pathPrefix : pathPrefix + "/";
    Bind(s);
    m_states.push_back(std::move(s));
    return true;
}

// The shared progress is read in a pass of its own, because starting clips in the second pass
// changes which ones are playing. The last pass deals with playing clips that weren't named.
void ClipPlayer::BlendTo(const std::vector<std::pair<std::string, float>>& weights, float fadeTime) {
    // The progress of the named clips already playing (the heaviest one's).
    float progress = -1.f, heaviest = -1.f;
    for (const auto& [name, w] : weights) {
        (void)w;
        const State* s = Find(name);
        if (s && s->playing && s->weight > heaviest && s->clip->length > 0.f) {
            heaviest = s->weight;
            // A clip of 2 s at 0.5 s gives 0.25, so one of 0.8 s started beside it begins at 0.2
            // s.
            progress = s->time / s->clip->length;
        }
    }
    std::vector<const State*> named;
    for (const auto& [name, weight] : weights) {
        State* s = Find(name, true);
        if (!s) continue;
        named.push_back(s);
        const float w = std::clamp(std::isfinite(weight) ? weight : 0.f, 0.f, 1.f);
        if (!s->playing) {
            if (w <= 0.f) continue;
            s->time = progress >= 0.f ? progress * s->clip->length : StartTime(*s->clip, s->speed);
            s->weight = 0.f;
            s->playing = true;
            s->fresh = true;
            s->fadeTime = 0.f;
        }
        // With no fade time, a clip in the middle of a fade keeps its timing and only gets a new
        // target; setting the weight directly would cut the fade short.
        if (fadeTime > 0.f) StartFade(*s, w, fadeTime);
        else if (s->fadeTime > 0.f) s->fadeTarget = w;
        else if (w <= 0.f) StopState(*s);
        else {
            s->weight = w;
            s->fadeTarget = w;
        }
    }
    for (State& s : m_states) {
        if (!s.playing || std::find(named.begin(), named.end(), &s) != named.end()) continue;
        if (fadeTime > 0.f) StartFade(s, 0.f, fadeTime);
        else if (s.fadeTime <= 0.f) StopState(s);
    }
}

// A name goes into the logged set only once, so asking for a wrong one in every frame gives a
// single warning. The pointer is good only until m_states grows.
ClipPlayer::State* ClipPlayer::Find(const std::string& name, bool log) {
    EnsureLoaded();
    for (State& s : m_states)
        if (s.clip->name == name) return &s;
    if (log && m_loggedNames.insert(name).second)
        Log::Warning("ClipPlayer on '" + GetObject().Path() + "' has no clip named '" + name + "'");
    return nullptr;
}

// Loading and logging change members, so the const version casts const away to share the lookup.
const ClipPlayer::State* ClipPlayer::Find(const std::string& name) const {
    return const_cast<ClipPlayer*>(this)->Find(name, true);
}

// Rewinds as well as stops, but keeps the speed for the next time the clip is played.
void ClipPlayer::StopState(State& s) {
    s.playing = false;
    s.time = 0.f;
    s.weight = 0.f;
    s.fadeTime = 0.f;
    s.fadeTarget = 0.f;
}

// The fade begins at the clip's present weight, so interrupting one fade with another doesn't
// jump. From 0.4 to 1 over 0.5 s, the weight is 0.7 after 0.25 s.
void ClipPlayer::StartFade(State& s, float target, float fadeTime) {
    s.fadeFrom = s.weight;
    s.fadeTarget = target;
    s.fadeTime = fadeTime;
    s.fadeElapsed = 0.f;
}

// A clip played backwards begins at its end; from 0, a non-looping one would end in its first
// step.
static float StartTime(const Clip& c, float speed) { return speed < 0.f ? c.length : 0.f; }

void ClipPlayer::Play(const std::string& name) {
    State* t = Find(name, true);
    if (!t) return;
    for (State& s : m_states)
        if (&s != t && s.playing) StopState(s);
    if (!t->playing) {
        t->time = StartTime(*t->clip, t->speed);
        t->playing = true;
        t->fresh = true;
    }
    t->weight = 1.f;
    t->fadeTarget = 1.f;
    t->fadeTime = 0.f;
}

void ClipPlayer::CrossFade(const std::string& name, float fadeTime) {
    // Both sides get the same fade length, so going from one clip at full weight to a stopped one
    // keeps the sum of the weights at 1 throughout.
    if (fadeTime <= 0.f) {
        Play(name);
        return;
    }
    State* t = Find(name, true);
    if (!t) return;
    if (!t->playing) {
        t->time = StartTime(*t->clip, t->speed);
        t->weight = 0.f;
        t->playing = true;
        t->fresh = true;
    }
    StartFade(*t, 1.f, fadeTime);
    for (State& s : m_states)
        if (&s != t && s.playing) StartFade(s, 0.f, fadeTime);
}

void ClipPlayer::Stop() {
    for (State& s : m_states) StopState(s);
}

void ClipPlayer::Stop(const std::string& name) {
    if (State* s = Find(name, true)) StopState(*s);
}

bool ClipPlayer::IsPlaying() const {
    return std::any_of(m_states.begin(), m_states.end(), [](const State& s) { return s.playing; });
}

bool ClipPlayer::IsPlaying(const std::string& name) const {
    const State* s = Find(name);
    return s && s->playing;
}

bool ClipPlayer::HasClip(const std::string& name) const {
    return const_cast<ClipPlayer*>(this)->Find(name, false) != nullptr;
}

float ClipPlayer::Length(const std::string& name) const {
    const State* s = Find(name);
    return s ? s->clip->length : 0.f;
}

float ClipPlayer::Speed(const std::string& name) const {
    const State* s = Find(name);
    return s ? s->speed : 0.f;
}

// A speed that isn't finite becomes 0, so it can't spread into the clip's time.
void ClipPlayer::SetSpeed(const std::string& name, float speed) {
    if (State* s = Find(name, true)) s->speed = std::isfinite(speed) ? speed : 0.f;
}

float ClipPlayer::Time(const std::string& name) const {
    const State* s = Find(name);
    return s ? s->time : 0.f;
}

void ClipPlayer::SetTime(const std::string& name, float seconds) {
    State* s = Find(name, true);
    if (!s) return;
    if (!std::isfinite(seconds)) seconds = 0.f;
    const float len = s->clip->length;
    if (s->clip->loop && len > 0.f) {
        // fmod keeps the sign of its input: with length 2, 5 becomes 1, while -0.5 stays -0.5
        // until the length is added, giving 1.5.
        seconds = std::fmod(seconds, len);
        if (seconds < 0.f) seconds += len;
    } else {
        seconds = std::clamp(seconds, 0.f, len);
    }
    s->time = seconds;
    s->fresh = true; // events at exactly the new time are still due
}

float ClipPlayer::Weight(const std::string& name) const {
    const State* s = Find(name);
    return s && s->playing ? s->weight : 0.f;
}

std::vector<std::string> ClipPlayer::ClipNames() const {
    const_cast<ClipPlayer*>(this)->EnsureLoaded();
    std::vector<std::string> out;
    for (const State& s : m_states) out.push_back(s.clip->name);
    return out;
}

// Events in (from, to] fire; with includeFrom, also one exactly at `from` (a clip that has just
// started, or the start of a new cycle).
void ClipPlayer::CollectEvents(const State& s, float from, float to, bool includeFrom) {
    // Leaving out the start keeps an event from firing twice: one at time 1 fires in the step from
    // 0.9 to 1, not in the next from 1 to 1.1.
    for (const ClipEvent& e : s.clip->events)
        if ((e.time > from || (includeFrom && e.time == from)) && e.time <= to) m_pendingEvents.push_back({&s, &e});
}

// The delta is in clip seconds, already multiplied by the speed. On false the time rests at the
// end reached, and the caller clears playing after the pose there is written.
bool ClipPlayer::Step(State& s, float delta, bool fireEvents) {
    const Clip& c = *s.clip;
    const float len = c.length;
    const bool loop = c.loop && len > 0.f;
    const bool fresh = s.fresh;
    // Used up by this step in either direction, so later steps don't fire events at their exact
    // start time again.
    s.fresh = false;
    if (delta >= 0.f) {
        float from = s.time, to = s.time + delta;
        if (!loop) {
            const bool ended = to >= len;
            if (ended) to = len;
            if (fireEvents) CollectEvents(s, from, to, fresh);
            s.time = to;
            return !ended;
        }
        // Each wrap fires the rest of the cycle, then the next cycle from 0 (its start included).
        // A step spanning many cycles fires at most a few of them.
        bool includeFrom = fresh;
        int wraps = 0;
        // Length 1, time 0.5 and delta 1 fire the events in (0.5, 1], then those in [0, 0.5], and
        // leave the time at 0.5.
        while (to >= len) {
            if (fireEvents && wraps < 4) CollectEvents(s, from, len, includeFrom);
            from = 0.f;
            to -= len;
            includeFrom = true;
            // After the fourth wrap the remaining whole cycles are dropped together, which ends
            // the loop and bounds the work of a very long step.
            if (++wraps >= 4) to = std::fmod(to, len);
        }
        if (fireEvents) CollectEvents(s, from, to, includeFrom);
        s.time = to;
        return true;
    }
    // Backwards: no events.
    float to = s.time + delta;
    if (!loop) {
        if (to <= 0.f) {
            s.time = 0.f;
            return false;
        }
        s.time = to;
        return true;
    }
    to = std::fmod(to, len);
    if (to < 0.f) to += len;
    s.time = to;
    return true;
}

void ClipPlayer::Advance(float seconds) {
    EnsureLoaded();
    // A negative step counts as 0; playing backwards is done through the speed.
    if (!std::isfinite(seconds) || seconds < 0.f) seconds = 0.f;
    m_pendingEvents.clear();
    std::vector<State*> ended;
    for (State& s : m_states) {
        if (!s.playing) continue;
        if (s.fadeTime > 0.f) {
            s.fadeElapsed += seconds;
            float k = std::min(1.f, s.fadeElapsed / s.fadeTime);
            s.weight = s.fadeFrom + (s.fadeTarget - s.fadeFrom) * k;
            if (k >= 1.f) {
                s.fadeTime = 0.f;
                // A finished fade to 0 stops the clip before it is stepped, so it adds nothing to
                // this pose.
                if (s.fadeTarget <= 0.f) {
                    StopState(s);
                    continue;
                }
            }
        }
        // Tests the fade's target, not the weight, so a clip fading in fires events from its first
        // step while one fading out stays silent.
        if (!Step(s, seconds * s.speed, s.fadeTarget > 0.f)) ended.push_back(&s);
    }
    ApplyPose(ended);
    // Cleared only after the pose, since ApplyPose skips states without weight and the last frame
    // would be lost. Unlike StopState this keeps the time, so Time still reports the end reached.
    for (State* s : ended) {
        s->playing = false;
        s->weight = 0.f;
        s->fadeTime = 0.f;
    }
    // Events last: an operation may play, stop or destroy this very player.
    if (m_pendingEvents.empty()) return;
    // Moved to a local list because an operation may call Advance again, which clears
    // m_pendingEvents.
    auto events = std::move(m_pendingEvents);
    m_pendingEvents.clear();
    Ref<ClipPlayer> self(this);
    Ref<Object> owner(&GetObject());
    for (const PendingEvent& e : events) {
        // Tested before each event, so the rest are dropped once the player or its object is gone.
        if (!self || !owner) return;
        if (CallOperation(GetObject(), e.event->operation) == 0 && m_loggedOps.insert(e.event->operation).second)
            Log::Warning("ClipPlayer on '" + GetObject().Path() + "': no component has the operation '" +
                         e.event->operation + "' that clip '" + e.state->clip->name + "' calls");
    }
}

void ClipPlayer::Sample() {
    EnsureLoaded();
    ApplyPose({});
}

// Keeps the object found until the reference empties. A missing one is warned about once but
// looked for again in later poses, so a child added afterwards can be found.
Object* ClipPlayer::Resolve(Binding& b) {
    if (Object* o = b.target.Get()) return o;
    Object* o = b.path.empty() ? &GetObject() : GetObject().Find(b.path);
    if (!o) {
        if (!b.missingLogged)
            Log::Warning("ClipPlayer on '" + GetObject().Path() + "': no child at the path '" + b.path + "'");
        b.missingLogged = true;
        return nullptr;
    }
    b.target.Reset(o);
    return o;
}

// Looks the component up again when it is gone or sits on another object. The field's width must
// match the track's, because WriteNumbers gets a bare float pointer with no length.
void* ClipPlayer::ResolveField(Binding& b, Object& o) {
    Component* c = b.holder.Get();
    if (!c || &c->GetObject() != &o) {
        c = o.GetComponentByClass(b.component);
        b.holder.Reset(c);
        b.fieldInfo = c && c->Class() ? c->Class()->FindField(b.field) : nullptr;
        if (!c || !b.fieldInfo || NumericWidth(*b.fieldInfo->type) != b.width) {
            if (!b.missingLogged) {
                b.missingLogged = true;
                std::string why = !c ? "has no " + b.component + " to animate"
                                     : !b.fieldInfo ? "has a " + b.component + " without the field '" + b.field + "'"
                                                    : "has a " + b.component + " whose '" + b.field +
                                                          "' does not take " + std::to_string(b.width) + " numbers";
                Log::Warning("ClipPlayer on '" + GetObject().Path() + "': '" + o.Path() + "' " + why);
            }
            b.holder.Reset();
            b.fieldInfo = nullptr;
            return nullptr;
        }
    }
    return b.fieldInfo->at(*c);
}

namespace {
// Numbers come out in the order the tracks use, with a rotation's w last. A Field is left to
// ReadNumbers, which needs the component.
void ReadCurrent(Object& o, ClipProperty p, float* v) {
    switch (p) {
    case ClipProperty::LocalPosition: {
        Vec3 x = o.LocalPosition();
        v[0] = x.x, v[1] = x.y, v[2] = x.z;
        break;
    }
    case ClipProperty::LocalScale: {
        Vec3 x = o.LocalScale();
        v[0] = x.x, v[1] = x.y, v[2] = x.z;
        break;
    }
    case ClipProperty::LocalRotation: {
        Quat q = o.LocalRotation();
        v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
        break;
    }
    case ClipProperty::Active: v[0] = o.ActiveSelf() ? 1.f : 0.f; break;
    case ClipProperty::Field: break;
    }
}
} // namespace

// Works in two passes: add each clip's weighted values into one Accum per binding, then turn the
// sums into values and write them. Writing waits because several clips may share a binding.
void ClipPlayer::ApplyPose(const std::vector<State*>& ended) {
    if (m_bindings.empty()) return;
    // The kept scratch, unless this pose is written from inside another one's (a clip switching
    // an object on runs its callbacks, which may sample this very player).
    std::vector<Accum> nested;
    std::vector<Accum>& acc = m_posing ? nested : m_accum;
    struct Posing {
        bool& flag;
        // Read before the flag is set below, so only the outermost call clears it, whichever way
        // it leaves.
        bool outer;
        ~Posing() {
            if (outer) flag = false;
        }
    } posing{m_posing, !m_posing};
    m_posing = true;
    // Sized anew for each pose, since AddClip may have added bindings.
    acc.assign(m_bindings.size(), Accum{});
    for (State& s : m_states) {
        bool justEnded = std::find(ended.begin(), ended.end(), &s) != ended.end();
        if ((!s.playing && !justEnded) || s.weight <= 0.f) continue;
        const auto& tracks = s.clip->tracks;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const ClipTrack& t = tracks[i];
            Accum& a = acc[size_t(s.trackBinding[i])];
            float v[4] = {0.f, 0.f, 0.f, 0.f};
            t.Sample(s.time, v);
            const int w = t.width;
            float k = s.weight;
            // Quaternions q and -q are one rotation: add each on the side of the first.
            if (t.blend == ClipBlend::Rotation && a.any &&
                a.sum[0] * v[0] + a.sum[1] * v[1] + a.sum[2] * v[2] + a.sum[3] * v[3] < 0.f)
                k = -k;
            for (int j = 0; j < w; ++j) a.sum[j] += v[j] * k;
            // Adds the plain weight, not k: the flipped sign belongs to the value, and the clip
            // must still count in full.
            a.weight += s.weight;
            // The strict comparison gives a tie to the earlier clip.
            if (s.weight > a.bestWeight) {
                a.bestWeight = s.weight;
                a.best = v[0];
            }
            a.any = true;
        }
    }
    for (size_t b = 0; b < m_bindings.size(); ++b) {
        Accum& a = acc[b];
        Binding& bind = m_bindings[b];
        // The flag drops as soon as a pose leaves the property alone, so the next clip to reach it
        // starts from a newly read rest value.
        const bool wasAnimated = bind.animated;
        bind.animated = a.any;
        if (!a.any) continue;
        Object* o = Resolve(bind);
        if (!o) continue;
        const ClipProperty p = bind.property;
        void* field = nullptr;
        if (p == ClipProperty::Field && !(field = ResolveField(bind, *o))) {
            bind.animated = false; // its rest is read once it can be written
            continue;
        }
        if (!wasAnimated) {
            // The value before any clip moved it: what a fade-in starts from.
            if (field) ReadNumbers(*bind.fieldInfo->type, field, bind.rest);
            else ReadCurrent(*o, p, bind.rest);
        }
        // Stepped values can't be averaged, so the heaviest clip's value is written whole, even at
        // a low weight.
        if (bind.blend == ClipBlend::Step) {
            if (p == ClipProperty::Active) {
                bool on = a.best >= 0.5f;
                if (o->ActiveSelf() != on) o->SetActive(on);
            } else {
                WriteNumbers(*bind.fieldInfo->type, field, &a.best);
            }
            continue;
        }
        const int w = bind.width;
        float v[4];
        // Weights 1 and 0.5 with values 2 and 8 give a sum of 6 and a mean of 6 / 1.5 = 4.
        if (a.weight >= 1.f) {
            for (int j = 0; j < w; ++j) v[j] = a.sum[j] / a.weight;
        } else {
            // Under full weight the rest comes from the value before the clips began.
            const float* cur = bind.rest;
            float rest = 1.f - a.weight;
            if (bind.blend == ClipBlend::Rotation &&
                a.sum[0] * cur[0] + a.sum[1] * cur[1] + a.sum[2] * cur[2] + a.sum[3] * cur[3] < 0.f)
                rest = -rest;
            // At weight 0.25, a clip value of 8 over a rest of 4 gives 2 + 3 = 5.
            for (int j = 0; j < w; ++j) v[j] = a.sum[j] + cur[j] * rest;
        }
        // Written as "not greater" so that a NaN length is skipped as well.
        if (bind.blend == ClipBlend::Rotation && !(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3] > 1e-12f))
            continue; // no rotation to write (opposite clips cancelled out)
        switch (p) {
        case ClipProperty::LocalPosition: o->SetLocalPosition({v[0], v[1], v[2]}); break;
        case ClipProperty::LocalScale: o->SetLocalScale({v[0], v[1], v[2]}); break;
        // The blended numbers hold w last, while the constructor takes it first.
        case ClipProperty::LocalRotation: o->SetLocalRotation(Quat(v[3], v[0], v[1], v[2])); break; // normalises
        case ClipProperty::Field: WriteNumbers(*bind.fieldInfo->type, field, v); break;
        case ClipProperty::Active: break;
        }
    }
}

} // namespace dr
