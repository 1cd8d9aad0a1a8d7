// Recorded input files: names with blanks, a byte-order mark, and files that are not scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/input/InputScript.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

TEST(InputScriptNames, QuotedNamesHoldBlanks) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("\xEF\xBB\xBF"
                                   "3 axis \"Mouse X\" 2.5  # turn right\n"
                                   "4 axis \"Mouse Y\" -1\n"
                                   "5 press \"Use #2\"\n"
                                   "6 press Run\n",
                                   "look.input", s, error))
        << error;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].frame, 3) << "the byte-order mark is not part of the frame number";
    EXPECT_EQ(s.events[0].name, "Mouse X");
    EXPECT_FLOAT_EQ(s.events[0].value, 2.5f);
    EXPECT_EQ(s.events[1].name, "Mouse Y");
    EXPECT_EQ(s.events[2].name, "Use #2") << "'#' inside quotes is part of the name";
    EXPECT_EQ(s.events[3].name, "Run");
}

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
    TempFolder folder{"darkroom-input"};
    const std::filesystem::path dir = folder.Path();
};

TEST_F(InputScriptFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::ofstream(dir / "ok.input") << "1 quit\n";
    {
        std::ofstream big(dir / "big.input");
        std::string line(1023, ' ');
        line += '\n';
        for (size_t i = 0; i <= kMaxInputScriptBytes / line.size(); ++i) big << line;
    }
    struct Row {
        const char* name;
        std::string path;
        const char* message; // nullptr: read
    };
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
        if (!r.message) {
            EXPECT_TRUE(ok) << r.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << r.name;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
        if (!r.path.empty()) {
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
    Frames(3);
    EXPECT_FLOAT_EQ(engine.Input().ReadAxis("Mouse X"), 2.5f);
    EXPECT_FLOAT_EQ(engine.Input().ReadAxis("Mouse Y"), -1.f);
}

} // namespace
} // namespace dr::test
