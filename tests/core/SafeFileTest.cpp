// Reading and writing whole files the safe way: special files and links are refused without
// blocking, and a file is replaced through an exclusive temporary file of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "engine/core/TextFile.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// Runs whole-file reading and writing against tables of awkward file system states. Each row sets
// up its state in a temporary folder, the test makes one call, and the result is compared with the
// row's expected outcome or a part of the reason given. The read suite checks the caller's text as
// well, the write suite also what is left in the folder. ReadAll serves the write checks: it
// returns a failure as its reason in angle brackets, so a failed read shows up as a mismatch.
std::string ReadAll(const fs::path& p) {
    std::string text, why;
    return ReadRegularFile(p.string(), kMaxDataFileBytes, text, why) ? text : "<" + why + ">";
}

struct ReadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Makes what is read in `dir`; returns its path.
    std::function<fs::path(const TempFolder& dir)> make;
    FileLinks links;
    const char* why; // nullptr: read, holding "text"
};
// GoogleTest calls this to show the parameter; without it a failure would print the struct's raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Nobody opens the writing end, so a plain blocking open for reading would hang the test. EXPECT
// is used because ASSERT returns without a value and cannot stand in a function that returns a
// path.
fs::path Fifo(const TempFolder& d) {
    const fs::path p = d / "pipe";
    EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    return p;
}

// /dev/zero never ends, so it has to be refused by its type, not by reading up to the limit. The
// last row is a single byte over the limit.
const ReadCase kReads[] = {
    {"Regular", [](const TempFolder& d) { return d.Write("f", "text"); }, FileLinks::Refuse, nullptr},
    {"Missing", [](const TempFolder& d) { return d / "nothing"; }, FileLinks::Follow, "does not exist"},
    {"Folder", [](const TempFolder& d) { return d.MakeFolder("sub"); }, FileLinks::Follow, "is a folder, not a file"},
    {"Fifo", Fifo, FileLinks::Follow, "is not a regular file"},
    {"FifoNoLinks", Fifo, FileLinks::Refuse, "is not a regular file"},
    {"Device", [](const TempFolder&) { return fs::path("/dev/zero"); }, FileLinks::Follow, "is not a regular file"},
    {"LinkFollowed",
     [](const TempFolder& d) {
         fs::create_symlink(d.Write("target", "text"), d / "link");
         return d / "link";
     },
     FileLinks::Follow, nullptr},
    {"LinkRefused",
     [](const TempFolder& d) {
         // Same link and target as the row before; only the FileLinks value differs, so the
         // refusal comes from the link itself.
         fs::create_symlink(d.Write("target", "text"), d / "link");
         return d / "link";
     },
     FileLinks::Refuse, "is a symbolic link"},
    {"LinkToAFifoFollowed",
     [](const TempFolder& d) {
         // Following a link does not skip the type check: what it leads to must be a regular file
         // too.
         fs::create_symlink(Fifo(d), d / "link");
         return d / "link";
     },
     FileLinks::Follow, "is not a regular file"},
    {"TooLarge", [](const TempFolder& d) { return d.Write("big", std::string(kMaxDataFileBytes + 1, 'x')); }, FileLinks::Follow,
     "is larger than 16 MiB"},
};

class SafeRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SafeRead, ReadsOnlyARegularFileAndNeverBlocks) {
    TempFolder dir{"darkroom-saferead"};
    const fs::path path = GetParam().make(dir);
    // A marker value: a refused read must leave the caller's text as it was, with no partial
    // contents.
    std::string text = "untouched", why;
    const bool ok = ReadRegularFile(path.string(), kMaxDataFileBytes, text, why, GetParam().links);
    if (!GetParam().why) {
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(text, "text");
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
        EXPECT_EQ(text, "untouched");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SafeRead, ::testing::ValuesIn(kReads), [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    // Plants something at or beside `target` before the write; `victim` must stay as it is.
    std::function<void(const fs::path& target, const fs::path& victim)> plant;
    bool written;
    // Rows that succeed leave this empty, and the test does not look at it.
    const char* why; // when not written
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// A link or pipe at the target is replaced by a regular file, while one at the target's name plus
// ".tmp" must be neither used nor removed. The folder row puts something inside, as an empty
// folder could be easier to replace. An ASSERT in a row leaves only that lambda, not the test.
const WriteCase kWrites[] = {
    {"NewFile", [](const fs::path&, const fs::path&) {}, true, ""},
    {"ReplacesAFile", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "old contents, longer than the new"; }, true, ""},
    {"LinkAtTheTargetIsReplacedNotFollowed", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }, true, ""},
    {"LinkAtTheOldTemporaryName", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t.string() + ".tmp"); }, true, ""},
    {"FifoAtTheOldTemporaryName", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo((t.string() + ".tmp").c_str(), 0600), 0); }, true, ""},
    {"FifoAtTheTarget", [](const fs::path& t, const fs::path&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, true, ""},
    {"FolderAtTheTarget", [](const fs::path& t, const fs::path&) { fs::create_directories(t / "inside"); }, false, "cannot replace"},
    {"NoFolder", [](const fs::path& t, const fs::path&) { fs::remove_all(t.parent_path()); }, false, "cannot create a temporary file in"},
};

class AtomicWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(AtomicWrite, WritesAWholeRegularFileOrNothing) {
    TempFolder dir{"darkroom-atomicwrite"};
    // A folder of its own keeps victim.txt out of the listings below, and lets the NoFolder row
    // delete the folder without touching the victim.
    const fs::path folder = dir.MakeFolder("cache");
    const fs::path target = folder / "data.bin";
    const fs::path victim = dir.Write("victim.txt", "keep me");
    GetParam().plant(target, victim);
    std::vector<std::string> before;
    // Listed after planting, so planted files count as present. The NoFolder row has removed the
    // folder, and iterating over a missing one throws.
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) before.push_back(e.path().filename().string());

    std::string why;
    // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9. Without it the string
    // would end after "new".
    const bool ok = WriteFileAtomically(target.string(), std::string("new\0bytes", 9), why);
    EXPECT_EQ(ok, GetParam().written) << why;
    EXPECT_EQ(ReadAll(victim), "keep me") << "nothing is written through a link";
    if (ok) {
        // symlink_status looks at the name itself; is_regular_file on the path would also accept a
        // link to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(ReadAll(target), std::string("new\0bytes", 9));
    } else {
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    }
    // No temporary file is left; whatever was planted beside the target stays as it was.
    std::vector<std::string> after;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) after.push_back(e.path().filename().string());
    // A successful write may add just this one name. With only data.bin.tmp planted, the expected
    // list becomes data.bin and data.bin.tmp; if data.bin was there already, nothing is added.
    if (std::find(before.begin(), before.end(), "data.bin") == before.end() && ok) before.push_back("data.bin");
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Files, AtomicWrite, ::testing::ValuesIn(kWrites), [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test
