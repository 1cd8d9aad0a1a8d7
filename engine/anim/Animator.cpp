/*
 * Runs a table-driven state machine that decides what the ClipPlayer on the same object plays.
 * Setters store typed parameters by name; each Evaluate() tests the transitions out of the current
 * state against them, enters at most one state, and otherwise refreshes the current blend or
 * speed. The table is validated once, and Evaluate() relies on that check when it dereferences
 * what FindState() returns.
 */
#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"

#include <cmath>

#include "engine/anim/AnimSystem.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace dr {

void AnimatorBlendClip::Fields(RecordFields<AnimatorBlendClip>& f) {
    f.Add("clip", &AnimatorBlendClip::clip);
    f.Add("threshold", &AnimatorBlendClip::threshold);
}

void AnimatorState::Fields(RecordFields<AnimatorState>& f) {
    f.Add("name", &AnimatorState::name);
    f.Add("clip", &AnimatorState::clip);
    f.Add("speed", &AnimatorState::speed);
    f.Add("speedParameter", &AnimatorState::speedParameter);
    f.Add("blendParameter", &AnimatorState::blendParameter);
    f.Add("blend", &AnimatorState::blend);
}

void AnimatorCondition::Fields(RecordFields<AnimatorCondition>& f) {
    f.Add("parameter", &AnimatorCondition::parameter);
    f.Add("mode", &AnimatorCondition::mode);
    f.Add("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::Fields(RecordFields<AnimatorTransition>& f) {
    f.Add("from", &AnimatorTransition::from);
    f.Add("to", &AnimatorTransition::to);
    f.Add("fadeTime", &AnimatorTransition::fadeTime);
    f.Add("exitTime", &AnimatorTransition::exitTime);
    f.Add("conditions", &AnimatorTransition::conditions);
}

void Animator::Describe(ClassBuilder<Animator>& c) {
    c.Field("states", &Animator::states);
    c.Field("transitions", &Animator::transitions);
    c.Field("defaultState", &Animator::defaultState);
    c.Operation("SetTrigger", &Animator::SetTrigger);
    c.Operation("ResetTrigger", &Animator::ResetTrigger);
}

// Indexed by int(Kind) with no range check, so the strings must stay in the order of the Kind
// enum.
static const char* KindName(int k) {
    static const char* names[] = {"a float", "an integer", "a bool", "a trigger"};
    return names[k];
}

// The first setter to use a name fixes its kind for good. After SetFloat("speed", 1),
// SetBool("speed", true) gets nullptr and changes nothing. The kinds must match exactly: SetBool
// on a trigger is refused too, although both are stored in b.
Animator::Param* Animator::Get(const std::string& name, Kind kind) {
    auto [it, added] = m_params.try_emplace(name);
    if (added) it->second.kind = kind;
    // Triggers are bools that transitions consume; both read and write the same flag.
    bool compatible = it->second.kind == kind;
    if (!compatible) {
        // insert() reports true only the first time, which limits the warning to one per
        // parameter. The "kind:" prefix keeps a parameter named "player" apart from the "player"
        // key that Evaluate() uses in the same set.
        if (m_logged.insert("kind:" + name).second)
            Log::Warning("Animator on '" + GetObject().Path() + "': the parameter '" + name + "' is " +
                         KindName(int(it->second.kind)) + ", not " + KindName(int(kind)));
        return nullptr;
    }
    return &it->second;
}

// Unlike Get(), never creates the parameter, so reading a name before it is set does not fix its
// kind.
const Animator::Param* Animator::Peek(const std::string& name) const {
    auto it = m_params.find(name);
    return it == m_params.end() ? nullptr : &it->second;
}

void Animator::SetFloat(const std::string& name, float value) {
    if (!std::isfinite(value)) return;
    if (Param* p = Get(name, Kind::Float)) p->f = value;
}

void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
    // Tested before Get(), so a bad value does not even create the parameter. A NaN let in here
    // would stay, because each damped step starts from the stored value.
    if (!std::isfinite(value)) return;
    if (Param* p = Get(name, Kind::Float)) p->f = DampTowards(p->f, value, dampTime, deltaTime);
}

float Animator::GetFloat(const std::string& name) const {
    const Param* p = Peek(name);
    return p && p->kind == Kind::Float ? p->f : 0.f;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = Get(name, Kind::Bool)) p->b = value;
}

bool Animator::GetBool(const std::string& name) const {
    const Param* p = Peek(name);
    return p && p->kind == Kind::Bool && p->b;
}

void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = Get(name, Kind::Int)) p->i = value;
}

int Animator::GetInteger(const std::string& name) const {
    const Param* p = Peek(name);
    return p && p->kind == Kind::Int ? p->i : 0;
}

void Animator::SetTrigger(const std::string& name) {
    if (Param* p = Get(name, Kind::Trigger)) p->b = true;
}

void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = Get(name, Kind::Trigger)) p->b = false;
}

bool Animator::GetTrigger(const std::string& name) const {
    const Param* p = Peek(name);
    return p && p->kind == Kind::Trigger && p->b;
}

void Animator::OnCreate() {
    // Validating here reports a bad table at creation, not at the first Evaluate(). The animator
    // joins the system either way; with a refused table its Evaluate() returns early.
    Validate();
    GetScene().System<AnimSystem>().Add(this);
}

const AnimatorState* Animator::FindState(const std::string& name) const {
    for (const AnimatorState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Refuses a table that names states or modes that do not exist (one message, the table is off).
bool Animator::Validate() {
    // The verdict is kept, so states or transitions changed after the first call are not checked
    // again. Only fail() writes m_valid; the success path leaves it as it was.
    if (m_checked) return m_valid;
    m_checked = true;
    const std::string where = "Animator on '" + GetObject().Path() + "': ";
    auto fail = [&](const std::string& what) {
        Log::Error(where + what + "; its state table is not used");
        m_valid = false;
        return false;
    };
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name.empty()) return fail("state " + std::to_string(i) + " has no name");
        // FindState() returns the first match, so a second state of the same name could never be
        // reached.
        for (size_t j = 0; j < i; ++j)
            if (states[j].name == states[i].name) return fail("two states are named '" + states[i].name + "'");
        const AnimatorState& st = states[i];
        if (!st.blend.empty()) {
            const std::string at = "state '" + st.name + "': ";
            if (!st.clip.empty()) return fail(at + "a state plays either a clip or a blend, not both");
            if (st.blendParameter.empty()) return fail(at + "a blend needs its blendParameter");
            for (size_t k = 0; k < st.blend.size(); ++k) {
                if (st.blend[k].clip.empty()) return fail(at + "blend entry " + std::to_string(k) + " names no clip");
                // Thresholds must rise strictly because BlendWeights() divides by the gap between
                // neighbours; two equal ones would make that gap zero.
                if (!std::isfinite(st.blend[k].threshold) || (k > 0 && st.blend[k].threshold <= st.blend[k - 1].threshold))
                    return fail(at + "the blend's thresholds must rise");
            }
        } else if (!st.blendParameter.empty()) {
            return fail("state '" + st.name + "': blendParameter without a blend");
        }
    }
    // An empty defaultState is allowed and means the first state in the table.
    if (!defaultState.empty() && !FindState(defaultState)) return fail("no state named '" + defaultState + "'");
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimatorTransition& t = transitions[i];
        const std::string at = "transition " + std::to_string(i) + ": ";
        if (t.from != "*" && !FindState(t.from)) return fail(at + "no state named '" + t.from + "'");
        if (!FindState(t.to)) return fail(at + "no state named '" + t.to + "'");
        for (const AnimatorCondition& c : t.conditions) {
            static const char* modes[] = {"greater", "less", "equals", "notEqual", "if", "ifNot"};
            bool known = false;
            for (const char* m : modes) known = known || c.mode == m;
            if (!known)
                return fail(at + "unknown condition mode '" + c.mode + "' (greater, less, equals, notEqual, if or ifNot)");
            if (c.parameter.empty()) return fail(at + "a condition names no parameter");
        }
    }
    return true;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Param* p = Peek(c.parameter);
    // A parameter never set reads as 0 / false.
    float number = 0.f;
    bool flag = false;
    if (p) {
        // Bools and triggers count as 1 or 0 in the numeric modes, so "greater" with threshold 0.5
        // holds for a set trigger. In the other direction, "if" holds for any non-zero number.
        number = p->kind == Kind::Float ? p->f : p->kind == Kind::Int ? float(p->i) : (p->b ? 1.f : 0.f);
        flag = p->b || (p->kind == Kind::Int && p->i != 0) || (p->kind == Kind::Float && p->f != 0.f);
    }
    if (c.mode == "greater") return number > c.threshold;
    if (c.mode == "less") return number < c.threshold;
    if (c.mode == "equals") return number == c.threshold;
    if (c.mode == "notEqual") return number != c.threshold;
    if (c.mode == "if") return flag;
    if (c.mode == "ifNot") return !flag;
    return false;
}

// Gives every clip of the blend a weight, zeros included. Between two thresholds the neighbours
// share a total of 1; beyond either end the end clip gets it all. With thresholds 0, 2 and 6 and a
// parameter of 3, the weights are 0, 1 - 1/4 = 0.75 and 1/4 = 0.25. GetFloat() reads a parameter
// of another kind as 0.
std::vector<std::pair<std::string, float>> Animator::BlendWeights(const AnimatorState& s) const {
    std::vector<std::pair<std::string, float>> out;
    const float x = GetFloat(s.blendParameter);
    const auto& b = s.blend;
    for (size_t k = 0; k < b.size(); ++k) {
        float w = 0.f;
        if ((k == 0 && x <= b[k].threshold) || (k + 1 == b.size() && x >= b[k].threshold)) w = 1.f;
        else if (k > 0 && x > b[k - 1].threshold && x < b[k].threshold)
            w = (x - b[k - 1].threshold) / (b[k].threshold - b[k - 1].threshold);
        else if (k + 1 < b.size() && x >= b[k].threshold && x < b[k + 1].threshold)
            w = 1.f - (x - b[k].threshold) / (b[k + 1].threshold - b[k].threshold);
        out.emplace_back(b[k].clip, w);
    }
    return out;
}

void Animator::SetStateSpeed(const AnimatorState& s, ClipPlayer& player) {
    // The parameter multiplies the state's own speed: 1.5 with a parameter of 2 gives 3. A named
    // parameter that was never set reads as 0, and so does the product.
    const float speed = s.speed * (s.speedParameter.empty() ? 1.f : GetFloat(s.speedParameter));
    if (!s.blend.empty()) {
        for (const AnimatorBlendClip& c : s.blend) player.SetSpeed(c.clip, speed);
    } else if (!s.clip.empty()) {
        player.SetSpeed(s.clip, speed);
    }
}

// Makes s the current state and starts its blend or clip, setting the speed before the fade is
// requested. A state with neither clip nor blend is valid and stops the player.
void Animator::Enter(const AnimatorState& s, float fadeTime, ClipPlayer& player) {
    m_current = s.name;
    if (!s.blend.empty()) {
        SetStateSpeed(s, player);
        player.BlendTo(BlendWeights(s), fadeTime);
        return;
    }
    if (s.clip.empty()) {
        player.Stop();
        return;
    }
    float speed = s.speed * (s.speedParameter.empty() ? 1.f : GetFloat(s.speedParameter));
    player.SetSpeed(s.clip, speed);
    player.CrossFade(s.clip, fadeTime);
}

void Animator::Evaluate() {
    if (states.empty() || !Validate()) return;
    ClipPlayer* player = GetComponent<ClipPlayer>();
    if (!player) {
        if (m_logged.insert("player").second)
            Log::Error("Animator on '" + GetObject().Path() + "' has states but no ClipPlayer on its object");
        return;
    }
    // The first evaluation only enters the starting state, without a fade; transitions are first
    // tested on the next call.
    if (m_current.empty()) {
        Enter(defaultState.empty() ? states.front() : *FindState(defaultState), 0.f, *player);
        return;
    }
    const AnimatorState* current = FindState(m_current);
    // Table order is priority: the first transition that passes is taken and ends the call, so at
    // most one is followed per frame.
    for (const AnimatorTransition& t : transitions) {
        // A "*" transition is skipped when its target is already current, or it would restart that
        // state for as long as its conditions held. A transition that names the same state as from
        // and to is not skipped and does re-enter it.
        if (t.from == "*" ? t.to == m_current : t.from != m_current) continue;
        // A negative exitTime means no waiting, and states without a single clip skip the test.
        // For a 2 second clip with exitTime 0.75, a time of 1.2 gives 0.6 and waits, while 1.5
        // gives 0.75 and may leave. A clip that has stopped playing passes whatever its fraction.
        if (t.exitTime >= 0.f && current && !current->clip.empty()) {
            float len = player->Length(current->clip);
            bool ended = !player->IsPlaying(current->clip);
            float fraction = len > 0.f ? player->Time(current->clip) / len : 1.f;
            if (!ended && fraction < t.exitTime) continue;
        }
        bool all = true;
        for (const AnimatorCondition& c : t.conditions) all = all && Holds(c);
        if (!all) continue;
        // Triggers are cleared only once the whole transition has passed, so one that is set stays
        // set while another condition still fails. Bools and numbers keep their values.
        for (const AnimatorCondition& c : t.conditions)
            if (auto it = m_params.find(c.parameter); it != m_params.end() && it->second.kind == Kind::Trigger)
                it->second.b = false;
        Enter(*FindState(t.to), t.fadeTime, *player);
        return;
    }
    if (current && !current->blend.empty()) {
        // With no transition taken, a blend follows its parameter on every call; the zero fade
        // time applies the new weights without another fade.
        SetStateSpeed(*current, *player);
        player->BlendTo(BlendWeights(*current), 0.f);
    } else if (current && !current->clip.empty() && !current->speedParameter.empty()) {
        // Needed only when a parameter drives the speed; a fixed speed was already set by Enter().
        player->SetSpeed(current->clip, current->speed * GetFloat(current->speedParameter));
    }
}

} // namespace dr
