// The message log: text from outside (a file name, a stored value, a line of a data file) can
// neither drive the terminal that shows the log, split a line, hide what follows, nor make one
// message megabytes long.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace dr {
namespace {

struct Row {
    const char* name;
    std::string message;
    std::string kept; // the line as kept and printed
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class LogCleaning : public ::testing::TestWithParam<Row> {};

TEST_P(LogCleaning, KeepsOneReadableLine) {
    Log::ClearHistory();
    std::string printed;
    Log::SetSink([&](LogLevel, const std::string& m) { printed = m; });
    Log::Warning(GetParam().message);
    Log::SetSink(nullptr);
    ASSERT_EQ(Log::History().size(), 1u);
    EXPECT_EQ(Log::History()[0], GetParam().kept);
    EXPECT_EQ(printed, GetParam().kept) << "the sink gets what the history keeps";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogCleaning,
    ::testing::Values(Row{"PlainText", "Scenes: opened 'Level1'", "Scenes: opened 'Level1'"},
                      Row{"Utf8Stays", "caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80"},
                      Row{"Nul", std::string("key 'a\0b' refused", 17), "key 'a\\0b' refused"},
                      Row{"TerminalEscape", "name '\x1b[2J\x1b]0;pwned\x07'", "name '\\e[2J\\e]0;pwned\\x07'"},
                      Row{"NewlinesAndTabs", "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
                      Row{"Delete", "a\x7f", "a\\x7f"},
                      Row{"C1Control", "csi \xc2\x9b" "31m", "csi \\xc2\\x9b31m"},
                      Row{"NotUtf8", "bytes \xff\xfe and \xc3", "bytes \\xff\\xfe and \\xc3"},
                      Row{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
                      Row{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// A megabyte value keeps the start (who writes, about what) and the end (usually why), with the
// cut said in between.
TEST(LogCleaningLong, AMegabyteMessageIsCutKeepingItsStartAndEnd) {
    const std::string message = "Prefs: reading '" + std::string(1 << 20, 'v') + "' failed: disk I/O error";
    const std::string kept = Log::Clean(message);
    EXPECT_LE(kept.size(), Log::kMaxMessageBytes + 64);
    EXPECT_EQ(kept.rfind("Prefs: reading 'vvv", 0), 0u) << kept.substr(0, 40);
    EXPECT_NE(kept.find("' failed: disk I/O error"), std::string::npos);
    EXPECT_NE(kept.find(" bytes cut "), std::string::npos);
    // Cut between characters, never inside one; and escapes in the kept parts still hold.
    // The snowman's three bytes straddle the start of the kept end; another one the end of the head.
    const std::string wide = "\x1b" + std::string(1534, 'x') + "\xe2\x98\x83" + std::string(2463, 'x') + "\xe2\x98\x83" +
                             std::string(509, 'y') + "\x1b";
    const std::string cutWide = Log::Clean(wide);
    EXPECT_EQ(cutWide.rfind("\\e", 0), 0u);
    EXPECT_EQ(cutWide.substr(cutWide.size() - 2), "\\e");
    EXPECT_EQ(cutWide.find("\\x"), std::string::npos) << "a character was split";
    EXPECT_NE(cutWide.find("\xe2\x98\x83yyy"), std::string::npos) << "the character at the cut went missing";
}

} // namespace
} // namespace dr
