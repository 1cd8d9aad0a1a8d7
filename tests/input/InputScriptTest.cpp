// Recorded input files: names with blanks, a byte-order mark, files that are not scripts, events
// written back as lines, and events fed by a program for the next frame.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/input/InputScript.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// Checks recorded input from its text form to its effect: parsing lines, refusing bad files,
// writing events back as lines and feeding them to a running engine. Parse takes a text and a name
// for its messages, Load takes a path; both return false and fill the error string on failure, and
// for a bad line the message starts with the name and the line number. Format turns one event into
// a line that Parse must read back as the same event. The engine tests hand a script to the router
// or feed it single events, then run frames and read the virtual input. The last tests build
// inputs at the size limits, so they are the heavy ones.
TEST(InputScriptNames, QuotedNamesHoldBlanks) {
    InputScript s;
    std::string error;
    // The literal is split after the mark because a hex escape takes every hex digit that follows,
    // and the 3 of the frame number would become part of it.
    ASSERT_TRUE(InputScript::Parse("\xEF\xBB\xBF"
                                   "3 axis \"Mouse X\" 2.5  # turn right\n"
                                   "4 axis \"Mouse Y\" -1\n"
                                   "5 press \"Use #2\"\n"
                                   "6 press Run\n",
                                   "look.input", s, error))
        << error;
    // An ASSERT, as the lines below index the events.
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].frame, 3) << "the byte-order mark is not part of the frame number";
    EXPECT_EQ(s.events[0].name, "Mouse X");
    EXPECT_FLOAT_EQ(s.events[0].value, 2.5f);
    EXPECT_EQ(s.events[1].name, "Mouse Y");
    // Outside quotes the sign starts a comment, as on the first line of the text.
    EXPECT_EQ(s.events[2].name, "Use #2") << "'#' inside quotes is part of the name";
    EXPECT_EQ(s.events[3].name, "Run");
}

// A text that must be refused and a piece of the message expected for it, including the file name
// and the line.
struct QuoteError {
    const char* name;
    const char* text;
    const char* message;
};

class InputScriptQuotes : public ::testing::TestWithParam<QuoteError> {};

TEST_P(InputScriptQuotes, AreRefusedWithTheLine) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(GetParam().text, "q.input", s, error));
    // Only a part is looked for, so the wording after it may change freely.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputScriptQuotes,
    ::testing::Values(QuoteError{"Unclosed", "1 press Run\n2 axis \"Mouse X 1", "q.input:2: a quoted name has no closing"},
                      QuoteError{"Empty", "2 press \"\"", "q.input:1: a quoted name is empty"},
                      QuoteError{"Glued", "2 axis \"Mouse X\"1", "q.input:1: a quoted name must be followed by a blank"},
                      QuoteError{"InsideAWord", "2 press Ru\"n\"", "q.input:1: a quote in the middle of a word"},
                      QuoteError{"BomNotAtStart", "1 press Run\n\xEF\xBB\xBF" "2 press Run", "q.input:2: expected a frame"}),
    [](const auto& info) { return std::string(info.param.name); });

class InputScriptFiles : public ::testing::Test {
protected:
    // Must stay declared before the path, which is initialised from it; members are built in the
    // order of declaration.
    TempFolder folder{"darkroom-input"};
    const std::filesystem::path dir = folder.Path();
};

TEST_F(InputScriptFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. A
    // loader that opened it before checking its type would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::ofstream(dir / "ok.input") << "1 quit\n";
    {
        // The inner block closes the stream at its end, so the file is complete before it is
        // loaded.
        std::ofstream big(dir / "big.input");
        std::string line(1023, ' ');
        line += '\n';
        // Each line is 1024 bytes, so 64 MiB are 65536 lines. The <= writes one more, which puts
        // the file 1 KiB over the limit.
        for (size_t i = 0; i <= kMaxInputScriptBytes / line.size(); ++i) big << line;
    }
    struct Row {
        const char* name;
        std::string path;
        const char* message; // nullptr: read
    };
    // The endless device would never reach an end of file, so it too has to be refused by its type
    // and not by reading it.
    for (const Row& r : {Row{"Regular", (dir / "ok.input").string(), nullptr},
                         Row{"EmptyPath", "", "no input file named"},
                         Row{"Folder", dir.string(), "cannot read the input file: it is a folder, not a file"},
                         Row{"Fifo", (dir / "pipe").string(), "it is not a regular file"},
                         Row{"EndlessDevice", "/dev/zero", "it is not a regular file"},
                         Row{"Missing", (dir / "nope").string(), "it does not exist"},
                         Row{"TooLarge", (dir / "big.input").string(), "it is larger than 64 MiB"}}) {
        InputScript s;
        std::string error;
        const bool ok = InputScript::Load(r.path, s, error);
        // A null message marks the row that must load; the loop goes on before the pointer would
        // be used as text.
        if (!r.message) {
            EXPECT_TRUE(ok) << r.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << r.name;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
        if (!r.path.empty()) {
            // rfind at position 0 tests for a prefix. An empty path is left out, as every string
            // starts with it.
            EXPECT_EQ(error.rfind(r.path, 0), 0u) << r.name << ": the message names the file: " << error;
        }
    }
}

class RecordedLook : public EngineFixture {};

TEST_F(RecordedLook, AQuotedAxisReachesTheVirtualInput) {
    Open([](Scene&) {});
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("2 axis \"Mouse X\" 2.5\n2 axis \"Mouse Y\" -1\n", "look.input", s, error)) << error;
    engine.Router().SetScript(std::move(s));
    // The axes are set in frame 2 and read after frame 3, so the values stay without a new event.
    Frames(3);
    EXPECT_FLOAT_EQ(engine.Input().ReadAxis("Mouse X"), 2.5f);
    EXPECT_FLOAT_EQ(engine.Input().ReadAxis("Mouse Y"), -1.f);
}

// Every kind of event written as a line reads back as the same event.
TEST(InputScriptFormat, EveryEventReadsBackAsItWasWritten) {
    struct Row {
        const char* name;
        InputEvent e;
        const char* line;
    };
    // Every event is in frame 12, which is why all the expected lines start with it. What is not
    // set here, such as keyDown, keeps its default.
    auto ev = [](InputEvent::Kind k, std::string name = {}, float value = 0.f) {
        InputEvent e;
        e.frame = 12;
        e.kind = k;
        e.name = std::move(name);
        e.value = value;
        return e;
    };
    // With share set, x and y are fractions of the screen, written as percentages: 0.5 becomes
    // 50%. One flag sets both axes.
    auto ptr = [&](InputEvent::Kind k, float x, float y, int id, bool share = false) {
        InputEvent e = ev(k);
        e.x = x;
        e.y = y;
        e.xShare = e.yShare = share;
        e.pointerId = id;
        return e;
    };
    InputEvent keyUp = ev(InputEvent::Kind::Key, "LeftShift");
    InputEvent keyDown = ev(InputEvent::Kind::Key, "W");
    keyDown.keyDown = true;
    // A null line means that the exact text is not pinned, only that the value survives the round
    // trip. The rows also fix the short forms: quotes only round a name with a blank, and no
    // pointer id when it is 0.
    const Row rows[] = {
        {"press", ev(InputEvent::Kind::Press, "Interact"), "12 press Interact"},
        {"release", ev(InputEvent::Kind::Release, "Run"), "12 release Run"},
        {"axis with a blank and a fraction", ev(InputEvent::Kind::Axis, "Mouse X", 10.572235f), "12 axis \"Mouse X\" 10.572235"},
        {"axis of a tiny value", ev(InputEvent::Kind::Axis, "Vertical", 1.0e-7f), nullptr},
        {"axis of a value with no short form", ev(InputEvent::Kind::Axis, "Mouse Y", 1.f / 3.f), nullptr},
        {"negative axis", ev(InputEvent::Kind::Axis, "Horizontal", -1.f), "12 axis Horizontal -1"},
        {"key down", keyDown, "12 key W down"},
        {"key up", keyUp, "12 key LeftShift up"},
        {"tap of the first finger", ptr(InputEvent::Kind::Tap, 640.f, 400.f, 0), "12 tap 640 400"},
        {"down of another pointer", ptr(InputEvent::Kind::Down, 10.5f, 20.25f, 3), "12 down 10.5 20.25 3"},
        {"move of the mouse", ptr(InputEvent::Kind::Move, 1.f, 2.f, -1), "12 move 1 2 -1"},
        {"up at shares of the screen", ptr(InputEvent::Kind::Up, 0.5f, 0.25f, 0, true), "12 up 50% 25%"},
        {"quit", ev(InputEvent::Kind::Quit), "12 quit"},
    };
    for (const Row& r : rows) {
        const std::string line = InputScript::Format(r.e);
        if (r.line) {
            EXPECT_EQ(line, r.line) << r.name;
        }
        InputScript back;
        std::string error;
        // Each line is parsed alone, so exactly one event must come back; the ASSERT on the count
        // guards the access to it.
        ASSERT_TRUE(InputScript::Parse(line + "\n", "out.input", back, error)) << r.name << ": " << error;
        ASSERT_EQ(back.events.size(), 1u) << r.name;
        const InputEvent& b = back.events[0];
        EXPECT_EQ(b.frame, r.e.frame) << r.name;
        EXPECT_EQ(b.kind, r.e.kind) << r.name;
        EXPECT_EQ(b.name, r.e.name) << r.name;
        // Axis values must match to the bit, even 1/3 and 1e-7, while the coordinates below may
        // differ by a few rounding steps.
        EXPECT_EQ(b.value, r.e.value) << r.name << ": the value is exact";
        EXPECT_EQ(b.keyDown, r.e.keyDown) << r.name;
        EXPECT_FLOAT_EQ(b.x, r.e.x) << r.name;
        EXPECT_FLOAT_EQ(b.y, r.e.y) << r.name;
        EXPECT_EQ(b.xShare, r.e.xShare) << r.name;
        EXPECT_EQ(b.pointerId, r.e.pointerId) << r.name;
    }
}

class FedInput : public EngineFixture {};

// A fed event acts in the next frame, after that frame's recorded events, and only once.
TEST_F(FedInput, ActsInTheNextFrameAfterTheRecordedEvents) {
    Open([](Scene&) {});
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("2 axis Vertical 0.5\n", "fed.input", s, error)) << error;
    engine.Router().SetScript(std::move(s));
    // Ends frame 1, so the recorded axis event and the events fed below all fall into frame 2.
    Frames(1);
    InputEvent fed;
    fed.kind = InputEvent::Kind::Axis;
    fed.name = "Vertical";
    fed.value = -1.f;
    fed.frame = 999; // not looked at
    engine.Router().Feed(fed);
    // The same variable serves for the second event; its value of -1 is left over from the axis.
    fed.kind = InputEvent::Kind::Press;
    fed.name = "Interact";
    engine.Router().Feed(fed);
    Frames(1);
    EXPECT_FLOAT_EQ(engine.Input().ReadAxis("Vertical"), -1.f) << "the fed value comes after the recorded one";
    EXPECT_TRUE(engine.Input().IsButtonHeld("Interact"));
    // Let go by hand, so that a second use of the fed press in the next two frames would show as
    // held again.
    engine.Input().ReleaseButton("Interact");
    Frames(2);
    EXPECT_FALSE(engine.Input().IsButtonHeld("Interact")) << "a fed event is applied once";
}

// As many events as a file may hold are read; one more is refused, naming its line.
TEST(InputScriptLimits, TheEventLimitHoldsToTheLine) {
    std::string text;
    // Seven is the length of one "1 quit" line with its line break; room for all of them avoids
    // regrowing the string.
    text.reserve((kMaxInputEvents + 1) * 7);
    for (size_t i = 0; i < kMaxInputEvents; ++i) text += "1 quit\n";
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(text, "full.input", s, error)) << error;
    EXPECT_EQ(s.events.size(), kMaxInputEvents);
    // The comment and the blank line hold no event but still count as lines. The event too many is
    // therefore three lines after the last one allowed, which gives the + 3 in the message.
    text += "# a comment is no event\n\n2 quit\n";
    EXPECT_FALSE(InputScript::Parse(text, "over.input", s, error));
    EXPECT_NE(error.find("over.input:" + std::to_string(kMaxInputEvents + 3) + ": more than"), std::string::npos) << error;
}

// Resident kilobytes of this process now.
long ResidentKb() {
    // Linux only. The label is 6 characters long; stol skips the blanks after it and stops at the
    // unit. Without such a line the result is 0, which makes the bound below stricter, not looser.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The largest file there may be, all of it the shortest event: read in a child process, whose
// peak memory (beyond what it shared with this one at the fork) stays within a bound of a few
// times the file, where holding every line as an event took 1.3 GB.
TEST_F(InputScriptFiles, TheLargestFileOfTheShortestEventsStaysWithinAMemoryBound) {
    const std::string path = (dir / "quits.input").string();
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line = "1 quit\n";
        // Blocks of 4096 lines, or 28672 bytes, keep the number of writes low. The loop stops at
        // the last whole block that fits, 2340 of them for 64 MiB, so the file passes the size
        // check and is refused for its 9584640 events.
        std::string block;
        for (int i = 0; i < 4096; ++i) block += line;
        for (size_t written = 0; written + block.size() <= kMaxInputScriptBytes; written += block.size()) out << block;
    }
    constexpr long kBoundKb = 320 * 1024; // the file's 64 MiB, its events' 64 MiB, and room to spare
    // Read just before the fork: the child starts with this process's pages, and they count in its
    // peak, so they are subtracted at the end.
    const long before = ResidentKb();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports only through its exit code, 0 for the expected refusal and 3 for anything
    // else. It leaves by _exit, so the fixture's destructors and the test framework's closing work
    // do not run a second time in it.
    if (pid == 0) {
        InputScript s;
        std::string error;
        const bool ok = InputScript::Load(path, s, error);
        // Refused for its number of events, with the line that went past the limit.
        _exit(!ok && error.find(":" + std::to_string(kMaxInputEvents + 1) + ": more than") != std::string::npos ? 0 : 3);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, so the memory used by the other tests in this
    // process does not enter the peak.
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    // The exit code means something only after a normal exit, so a child ended by a signal has to
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "the reader died (status " << status << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the file was not refused for its number of events";
    // On Linux ru_maxrss is in kilobytes, the same unit as VmRSS, so the two can be subtracted.
    EXPECT_LT(usage.ru_maxrss - before, kBoundKb) << "peak " << usage.ru_maxrss << " KB, " << before << " KB at the fork";
}

} // namespace
} // namespace dr::test
