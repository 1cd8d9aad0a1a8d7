#pragma once
// Animator: named parameters (floats, bools, integers, triggers) and an optional small state
// table that turns them into clips of the ClipPlayer on the same object.
//
// Parameters exist from their first set; reading one never set gives 0 / false. A name keeps the
// kind it was first set with: setting it as another kind is logged once and ignored.
//
// Designer fields (all optional; without states the animator only holds parameters):
//   states        [{"name": "Walk", "clip": "Walk", "speed": 1, "speedParameter": "MoveSpeed"}]
//                 a state plays the named clip of the ClipPlayer; its clip speed is `speed`,
//                 times the float parameter `speedParameter` when one is named.
//                 A blend state plays several clips by a float parameter instead of one clip:
//                 {"name": "Move", "blendParameter": "MoveSpeed",
//                  "blend": [{"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.5},
//                            {"clip": "Run", "threshold": 3}]}
//                 thresholds rising; at a parameter value between two thresholds the two clips
//                 share the weight linearly, below the first / above the last that clip plays
//                 alone. The weights follow the parameter every frame (damp the parameter for
//                 smooth changes); the clips that start take the others' progress, so gaits of one
//                 length stay in step.
//   defaultState  the state entered first (the first state when empty).
//   transitions   [{"from": "Idle", "to": "Walk", "fadeTime": 0.25, "exitTime": -1,
//                   "conditions": [{"parameter": "MoveSpeed", "mode": "greater", "threshold": 0.1}]}]
//                 "from": "*" leaves any state but the target. Every condition must hold; with
//                 exitTime >= 0 the current clip must also have reached that fraction of its
//                 length (or ended). The first transition that holds (in list order) cross-fades
//                 to its state over fadeTime seconds; at most one transition a frame.
//   Condition modes: "greater" / "less" (float or integer parameter against threshold),
//                 "equals" / "notEqual" (integer, or bool with threshold 1 = true / 0 = false),
//                 "if" / "ifNot" (bool true / false; "if" on a trigger consumes it).
// Transitions are checked in step 5 of the frame, just before clip players advance.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace dr {

template <class T> class ClassBuilder;
template <class T> class RecordFields;
class ClipPlayer;

struct AnimatorBlendClip {
    std::string clip;
    float threshold = 0.f;
    static void Fields(RecordFields<AnimatorBlendClip>& f);
};

struct AnimatorState {
    std::string name;
    std::string clip;
    float speed = 1.f;
    std::string speedParameter;
    std::string blendParameter;
    std::vector<AnimatorBlendClip> blend;
    static void Fields(RecordFields<AnimatorState>& f);
};

struct AnimatorCondition {
    std::string parameter;
    std::string mode; // greater, less, equals, notEqual, if, ifNot
    float threshold = 0.f;
    static void Fields(RecordFields<AnimatorCondition>& f);
};

struct AnimatorTransition {
    std::string from; // a state name, or "*" for any state
    std::string to;
    float fadeTime = 0.25f; // seconds
    float exitTime = -1.f;  // fraction of the current clip's length; < 0: none
    std::vector<AnimatorCondition> conditions;
    static void Fields(RecordFields<AnimatorTransition>& f);
};

class Animator : public Component {
public:
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;

    void SetFloat(const std::string& name, float value);
    // Moves the parameter toward `value`, most of the way in about dampTime seconds and never
    // past it (DampTowards in engine/math/Math.h); deltaTime is this frame's seconds.
    void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    // A bool that the transition it fires consumes.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;

    // The state the table is in ("" before the first step or without states).
    const std::string& CurrentState() const { return m_current; }
    bool IsInState(const std::string& name) const { return m_current == name; }

    // Checks the transitions and keeps the state's clip speed up to date; the AnimSystem calls it.
    void Evaluate();

    void OnCreate() override;
    static void Describe(ClassBuilder<Animator>& c);

private:
    enum class Kind { Float, Int, Bool, Trigger };
    struct Param {
        Kind kind = Kind::Float;
        float f = 0.f;
        int i = 0;
        bool b = false;
    };
    Param* Get(const std::string& name, Kind kind);
    const Param* Peek(const std::string& name) const;
    bool Holds(const AnimatorCondition& c) const;
    const AnimatorState* FindState(const std::string& name) const;
    void Enter(const AnimatorState& s, float fadeTime, ClipPlayer& player);
    // The clips' weights of a blend state at the parameter's current value.
    std::vector<std::pair<std::string, float>> BlendWeights(const AnimatorState& s) const;
    void SetStateSpeed(const AnimatorState& s, ClipPlayer& player);
    bool Validate();

    std::unordered_map<std::string, Param> m_params;
    std::unordered_set<std::string> m_logged;
    std::string m_current;
    bool m_checked = false;
    bool m_valid = true;
};

} // namespace dr
