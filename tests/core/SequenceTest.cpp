// Timed sequences: the scheduling rules that tips, fades, the intro and patrol waits rest on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct Script : Component {
    std::vector<std::string> log;
    int64_t Frame() const { return GetTime().frameCount; }
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Frame())); }

    Sequence Wait(double seconds, std::string name) {
        Note(name + ".begin");
        co_await WaitSeconds(seconds);
        Note(name + ".end");
    }
    Sequence Frames(int n, std::string name) {
        for (int i = 0; i < n; ++i) {
            co_await WaitFrame{};
            Note(name);
        }
    }
    Sequence Forever() {
        for (;;) co_await WaitSeconds(0.1);
    }
    void OnFrame() override { Note("frame"); }
};

class SequenceTest : public EngineFixture {
protected:
    Script* script = nullptr;
    void SetUp() override {
        Open([this](Scene& s) { script = s.CreateObject("o")->AddComponent<Script>(); });
    }
    std::vector<std::string> Without(const std::string& drop) {
        std::vector<std::string> out;
        for (auto& l : script->log)
            if (l.rfind(drop, 0) != 0) out.push_back(l);
        return out;
    }
};

TEST_F(SequenceTest, StartingRunsToTheFirstWaitAtOnce) {
    Frames(1);
    script->StartSequence(script->Wait(1.0, "w"));
    EXPECT_EQ(script->log.back(), "w.begin@1");
}

struct WaitCase {
    const char* name;
    double seconds;
    float dt;
    int64_t endFrame; // the wait starts in frame 1 (outside any sequence resume)
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitEnds : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitEnds, InTheFirstLaterFrameWhoseTimeHasReachedTheEnd) {
    auto c = GetParam();
    Frames(1, c.dt);
    script->StartSequence(script->Wait(c.seconds, "w"));
    Frames(20, c.dt);
    auto log = Without("frame");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "w.end@" + std::to_string(c.endFrame));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitEnds,
    ::testing::Values(WaitCase{"ZeroSecondsEndsNextFrame", 0.0, 0.1f, 2},        // a wait of 0 ends next frame
                      WaitCase{"ShorterThanAFrameEndsNextFrame", 0.05, 0.1f, 2}, // shorter than a frame: next frame
                      WaitCase{"ExactlyOneStep", 0.1, 0.1f, 2},                  // exactly one step
                      WaitCase{"AQuarterSecondInTenthSteps", 0.25, 0.1f, 4},     // 0.1+0.3 after frames 2,3,4
                      WaitCase{"OneSecondInQuarterSteps", 1.0, 0.25f, 5}),       // 1.0 reached in frame 5
    RowName());

TEST_F(SequenceTest, ResumesAfterEveryFrameStepOfTheFrame) {
    Frames(1);
    script->log.clear();
    script->StartSequence(script->Frames(1, "seq"));
    Frames(1);
    EXPECT_EQ(script->log, (std::vector<std::string>{"frame@2", "seq@2"}));
}

TEST_F(SequenceTest, TimeScaleZeroHoldsWaitsWhileFramesRun) {
    Frames(1);
    script->StartSequence(script->Wait(0.5, "w"));
    engine.GetTime().timeScale = 0.f;
    Frames(100);
    EXPECT_EQ(Without("frame").size(), 1u) << "no scaled time passed";
    EXPECT_EQ(std::count_if(script->log.begin(), script->log.end(), [](auto& l) { return l.rfind("frame", 0) == 0; }), 101);
    engine.GetTime().timeScale = 1.f;
    Frames(31);
    EXPECT_EQ(Without("frame").size(), 2u);
}

TEST_F(SequenceTest, WaitOfZeroEndsNextFrameEvenWhenPaused) {
    // Scaled time does not move, but the end (now + 0) has been reached in a later frame.
    engine.GetTime().timeScale = 0.f;
    Frames(1);
    script->StartSequence(script->Wait(0.0, "w"));
    Frames(1);
    EXPECT_EQ(Without("frame").back(), "w.end@2");
}

TEST_F(SequenceTest, DueSequencesResumeInTheOrderTheirWaitsBegan) {
    Frames(1);
    script->StartSequence(script->Wait(0.3, "late"));
    script->StartSequence(script->Wait(0.2, "early"));
    script->StartSequence(script->Wait(0.2, "second"));
    Frames(1, 0.5f);
    auto log = Without("frame");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"late.end@2", "early.end@2", "second.end@2"}))
        << "due in the same frame: in the order the waits began";
}

TEST_F(SequenceTest, StopEndsOneSequenceAndStopAllEndsEveryOne) {
    Frames(1);
    SequenceHandle a = script->StartSequence(script->Wait(0.1, "a"));
    SequenceHandle b = script->StartSequence(script->Wait(0.1, "b"));
    script->StartSequence(script->Forever());
    EXPECT_EQ(scene().Sequences().Count(), 3u);
    script->StopSequence(a);
    EXPECT_FALSE(script->IsSequenceRunning(a));
    EXPECT_TRUE(script->IsSequenceRunning(b));
    script->StopAllSequences();
    EXPECT_EQ(scene().Sequences().Count(), 0u);
    Frames(10);
    EXPECT_EQ(Without("frame").size(), 2u) << "stopped sequences never resume";
}

TEST_F(SequenceTest, ASequenceMayStopAllOfItsComponentsSequencesFromInside) {
    struct Stopper : Component {
        int after = 0;
        Sequence Run() {
            co_await WaitFrame{};
            StopAllSequences();
            ++after; // runs to the next suspension
            co_await WaitFrame{};
            ++after;
        }
    };
    Stopper* s = nullptr;
    s = scene().CreateObject("s")->AddComponent<Stopper>();
    s->StartSequence(s->Run());
    Frames(5);
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(scene().Sequences().Count(), 0u);
}

TEST_F(SequenceTest, DeactivatingTheObjectStopsItsSequences) {
    Frames(1);
    script->StartSequence(script->Forever());
    script->GetObject().SetActive(false);
    EXPECT_EQ(scene().Sequences().Count(), 0u);
    script->GetObject().SetActive(true);
    EXPECT_EQ(scene().Sequences().Count(), 0u) << "nothing restarts by itself";
}

TEST_F(SequenceTest, DestroyingTheComponentStopsItsSequences) {
    Frames(1);
    script->StartSequence(script->Forever());
    scene().Destroy(&script->GetObject());
    Frames(1);
    EXPECT_EQ(scene().Sequences().Count(), 0u);
}


// ---- a wait never ends in the frame it began ----
// A wait of 0 s is due at once and a one-frame wait names the next frame, yet wherever the
// wait begins (between frames, in a frame step, or while due sequences are being resumed, which
// is itself the moment waits are checked) it resumes in the next frame, never the same one.

enum class WaitKind { ZeroSeconds, OneFrame };
enum class Begun {
    BetweenFrames,       // a sequence started from outside any frame
    InAFrameStep,        // a sequence started from OnFrame
    InAResume,           // a running sequence's next wait, right after it was resumed
    InAResumeByAStart,   // a sequence started by another one while that one was being resumed
};

struct WaitRule {
    const char* name;
    WaitKind kind;
    Begun where;
};
void PrintTo(const WaitRule& c, std::ostream* os) { *os << c.name; }

struct RuleScript : Component {
    WaitKind kind = WaitKind::ZeroSeconds;
    bool startInNextFrameStep = false;
    int64_t begun = -1, ended = -1;
    int64_t Frame() const { return GetTime().frameCount; }

    Sequence Measured() {
        begun = Frame();
        if (kind == WaitKind::ZeroSeconds) co_await WaitSeconds(0.0);
        else co_await WaitFrame{};
        ended = Frame();
    }
    // Resumed in the frame after it starts; then begins the measured wait there.
    Sequence ThenWait() {
        co_await WaitFrame{};
        begun = Frame();
        if (kind == WaitKind::ZeroSeconds) co_await WaitSeconds(0.0);
        else co_await WaitFrame{};
        ended = Frame();
    }
    Sequence ThenStart() {
        co_await WaitFrame{};
        StartSequence(Measured());
    }
    void OnFrame() override {
        if (!startInNextFrameStep) return;
        startInNextFrameStep = false;
        StartSequence(Measured());
    }
};

class WaitNeverEndsInItsOwnFrame : public EngineFixture, public ::testing::WithParamInterface<WaitRule> {};

TEST_P(WaitNeverEndsInItsOwnFrame, ItResumesInTheNextFrame) {
    const WaitRule& c = GetParam();
    RuleScript* s = nullptr;
    Open([&](Scene& scene) { s = scene.CreateObject("o")->AddComponent<RuleScript>(); });
    s->kind = c.kind;
    Frames(1);
    switch (c.where) {
    case Begun::BetweenFrames: s->StartSequence(s->Measured()); break;
    case Begun::InAFrameStep: s->startInNextFrameStep = true; break;
    case Begun::InAResume: s->StartSequence(s->ThenWait()); break;
    case Begun::InAResumeByAStart: s->StartSequence(s->ThenStart()); break;
    }
    const int64_t begin = c.where == Begun::BetweenFrames ? 1 : 2;
    Frames(2);
    EXPECT_EQ(s->begun, begin);
    EXPECT_EQ(s->ended, begin + 1) << "the frame after the one it began in";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitNeverEndsInItsOwnFrame,
    ::testing::Values(WaitRule{"ZeroSecondsBetweenFrames", WaitKind::ZeroSeconds, Begun::BetweenFrames},
                      WaitRule{"ZeroSecondsInAFrameStep", WaitKind::ZeroSeconds, Begun::InAFrameStep},
                      WaitRule{"ZeroSecondsInAResume", WaitKind::ZeroSeconds, Begun::InAResume},
                      WaitRule{"ZeroSecondsInASequenceStartedByAResume", WaitKind::ZeroSeconds, Begun::InAResumeByAStart},
                      WaitRule{"OneFrameBetweenFrames", WaitKind::OneFrame, Begun::BetweenFrames},
                      WaitRule{"OneFrameInAFrameStep", WaitKind::OneFrame, Begun::InAFrameStep},
                      WaitRule{"OneFrameInAResume", WaitKind::OneFrame, Begun::InAResume},
                      WaitRule{"OneFrameInASequenceStartedByAResume", WaitKind::OneFrame, Begun::InAResumeByAStart}),
    [](const ::testing::TestParamInfo<WaitRule>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test
