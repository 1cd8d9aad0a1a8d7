// The preference store: values read back bit for bit, defaults for absent or other-typed keys,
// writes that survive a kill, damaged files moved aside, unusable paths kept in memory.
#include "engine/prefs/Prefs.h"

#include "tests/prefs/PrefsTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <atomic>
#include <chrono>

#include <sqlite3.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dr::test {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int32_t, float, std::string>;

// The explicit size keeps NUL bytes, where a std::string built from the pointer alone would stop
// at the first one: Bytes("a\0b", 3) has three bytes, not one. The size may not go past the
// literal's own end.
std::string Bytes(const char* data, size_t size) { return std::string(data, size); }

// Picks the setter by the alternative the variant holds, so the type written is the type of the
// value and no conversion happens on the way. The setter's own result is passed back, and callers
// assert on it.
bool Set(Prefs& prefs, const std::string& key, const Value& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return prefs.SetInt(key, *i);
    if (auto* f = std::get_if<float>(&value)) return prefs.SetFloat(key, *f);
    return prefs.SetString(key, std::get<std::string>(value));
}

// What the getter of the value's own type answers.
Value Get(Prefs& prefs, const std::string& key, PrefType type) {
    // Asks for the type the caller names, not the one stored, so a test can also call a getter
    // that does not match the entry.
    switch (type) {
    case PrefType::Int: return prefs.GetInt(key);
    case PrefType::Float: return prefs.GetFloat(key);
    case PrefType::String: return prefs.GetString(key);
    }
    // Reached only with a PrefType outside the three cases. The empty braces give the variant's
    // first alternative, an int32_t of 0.
    return {};
}

// Equality with floats compared by bit pattern (NaN payloads, -0.0f).
bool SameBits(const Value& a, const Value& b) {
    // Values of different types are never equal. This check must come first, because
    // std::get<float>(b) below throws when b holds something else.
    if (a.index() != b.index()) return false;
    // The == operator would not do here: it calls a NaN unequal to itself and takes 0.0f and -0.0f
    // as equal.
    if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// Goes through PrefEntry::ToString, so tabs, newlines and NULs in a value come out escaped in
// failure messages.
std::string Show(const Value& v) { return PrefEntry{"", v}.ToString(); }

// Relies on PrefType's enumerators being numbered in the order of Value's alternatives: int32_t is
// 0, float is 1, std::string is 2. Reordering either one makes Get ask for the wrong type without
// any compile error.
PrefType TypeOf(const Value& v) { return static_cast<PrefType>(v.index()); }

// Builds floats that have no plain literal, such as a NaN with a chosen payload.
float FloatBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// ---- values --------------------------------------------------------------------------------

struct RoundTrip {
    std::string key;
    Value value;
};

// The list is built on the first call and then shared by reference, so the writing and reading
// loops go over the same cases. The keys must stay distinct, because a repeated key would
// overwrite its earlier value and upset the entry count checked after reopening.
const std::vector<RoundTrip>& RoundTrips() {
    static const std::vector<RoundTrip> cases = {
        {"int_zero", int32_t{0}},
        {"int_min", std::numeric_limits<int32_t>::min()},
        {"int_max", std::numeric_limits<int32_t>::max()},
        {"int_negative", int32_t{-12345}},
        {"float_zero", 0.0f},
        {"float_negative_zero", -0.0f},
        {"float_fraction", 0.1f},
        {"float_smallest_subnormal", FloatBits(0x00000001u)},
        {"float_max", std::numeric_limits<float>::max()},
        {"float_inf", std::numeric_limits<float>::infinity()},
        {"float_minus_inf", -std::numeric_limits<float>::infinity()},
        {"float_quiet_nan", FloatBits(0x7fc00000u)},
        {"float_nan_payload", FloatBits(0x7fa5a5a5u)},
        {"float_negative_nan", FloatBits(0xffc00001u)},
        {"string_empty", std::string()},
        {"string_plain", std::string("hello")},
        {"string_nul_inside", Bytes("a\0b", 3)},
        {"string_only_nul", Bytes("\0\0", 2)},
        {"string_utf8", std::string("caf\xc3\xa9 \xe2\x98\x83")},
        {"string_not_utf8", std::string("\xff\xfe\x80")},
        {"string_escapes", std::string("tab\tnewline\nback\\slash")},
        {"string_long", std::string(200000, 'x')},
        {"", std::string("empty key")},
        {Bytes("key\0with\0nuls", 13), int32_t{7}},
        {std::string("\xff\xff"), 2.5f},
    };
    return cases;
}

TEST_F(PrefsFolderTest, EveryValueReadsBackBitForBitBeforeAndAfterReopening) {
    {
        // This store is closed at the end of the block, so the second half of the test reads what
        // the file holds and not what this object remembers.
        Prefs prefs(m_db);
        ASSERT_TRUE(prefs.IsPersistent());
        // Everything is written before anything is read, so a key that wrongly lands on another
        // key's entry shows up as a changed value.
        for (const RoundTrip& c : RoundTrips()) ASSERT_TRUE(Set(prefs, c.key, c.value)) << c.key;
        for (const RoundTrip& c : RoundTrips()) {
            Value got = Get(prefs, c.key, TypeOf(c.value));
            EXPECT_TRUE(SameBits(got, c.value)) << c.key << ": " << Show(got) << " instead of " << Show(c.value);
        }
    }
    Prefs reopened(m_db);
    for (const RoundTrip& c : RoundTrips()) {
        EXPECT_TRUE(reopened.HasKey(c.key)) << c.key;
        Value got = Get(reopened, c.key, TypeOf(c.value));
        EXPECT_TRUE(SameBits(got, c.value)) << c.key << ": " << Show(got) << " instead of " << Show(c.value);
    }
    // The loop looks only at keys it knows. The count also finds entries that nobody wrote.
    EXPECT_EQ(reopened.All().size(), RoundTrips().size());
    EXPECT_FALSE(Log::Contains("failed"));
}

TEST_F(PrefsFolderTest, AbsentKeysAnswerZeroAndEmpty) {
    Prefs prefs(m_db);
    prefs.SetInt("present", 1);
    // Near misses of the stored key: one has a NUL added at the end, one differs only in case. A
    // lookup that cut keys at a NUL or ignored case would find the entry and answer 1.
    for (const std::string& key : {std::string("missing"), std::string(), Bytes("present\0", 8), std::string("Present")}) {
        EXPECT_FALSE(prefs.HasKey(key));
        EXPECT_EQ(prefs.GetInt(key), 0);
        EXPECT_EQ(std::bit_cast<uint32_t>(prefs.GetFloat(key)), 0u); // +0.0f, not -0.0f
        EXPECT_EQ(prefs.GetString(key), "");
    }
}

// No conversion between types: the other getters answer their defaults, and a later Set of
// another type replaces the entry.
TEST_F(PrefsFolderTest, OtherTypedGettersAnswerDefaultsAndSetReplacesTheType) {
    Prefs prefs(m_db);
    // All three go under the same key in turn, so from the second pass on each Set meets an entry
    // of another type. The string "42" would show a getter that parses text into a number.
    const Value stored[] = {int32_t{42}, 1.5f, std::string("42")};
    // Indexed by PrefType below, so the order must be Int, Float, String.
    const Value defaults[] = {int32_t{0}, 0.0f, std::string()};
    for (const Value& v : stored) {
        SCOPED_TRACE(Show(v));
        ASSERT_TRUE(Set(prefs, "k", v));
        for (PrefType t : {PrefType::Int, PrefType::Float, PrefType::String}) {
            // With 1.5f stored, for example, the Float getter must answer 1.5f, while Int answers
            // defaults[0], which is 0, and String answers defaults[2].
            Value expected = t == TypeOf(v) ? v : defaults[static_cast<int>(t)];
            EXPECT_TRUE(SameBits(Get(prefs, "k", t), expected)) << PrefTypeName(t);
        }
        auto all = prefs.All();
        // Exactly one entry, so the new type took the place of the old one and was not stored
        // beside it.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].Type(), TypeOf(v));
    }
}

TEST_F(PrefsFolderTest, HasKeyFollowsSetsAndDeleteAll) {
    Prefs prefs(m_db);
    EXPECT_FALSE(prefs.HasKey("a"));
    prefs.SetString("a", "");
    // The values 0.0f and 0 are also what the getters answer for a missing key, so HasKey has to
    // go by the entry's existence and not by its value.
    prefs.SetFloat("b", 0.0f);
    prefs.SetInt("c", 0);
    for (const char* key : {"a", "b", "c"}) EXPECT_TRUE(prefs.HasKey(key)) << key;
    ASSERT_TRUE(prefs.DeleteAll());
    for (const char* key : {"a", "b", "c"}) EXPECT_FALSE(prefs.HasKey(key)) << key;
    EXPECT_TRUE(prefs.All().empty());
    EXPECT_TRUE(prefs.DeleteAll()); // on an empty store too
    // The store must still take writes after being emptied.
    ASSERT_TRUE(prefs.SetInt("after", 3));
    EXPECT_EQ(prefs.GetInt("after"), 3);
}

TEST_F(PrefsFolderTest, DeleteAllLastsAcrossReopening) {
    {
        Prefs prefs(m_db);
        prefs.SetInt("a", 1);
        prefs.SetString("b", "x");
        ASSERT_TRUE(prefs.DeleteAll());
    }
    // The first store was closed with the block, so an empty list here means the deletion reached
    // the file.
    Prefs reopened(m_db);
    EXPECT_TRUE(reopened.All().empty());
}

TEST_F(PrefsFolderTest, AllListsEveryEntrySortedByKeyBytes) {
    Prefs prefs(m_db);
    // By unsigned bytes "B" comes before "a", then "a" with a NUL, "a b", "ab" and "b". The bytes
    // 0x7f, 0xc3 and 0xff come last; a comparison of signed chars would put the latter two ahead
    // of the letters.
    const std::vector<std::string> keys = {"b", "a", "", Bytes("a\0", 2), "ab", "\xff", "B", "\xc3\xa9", "a b", "\x7f"};
    // The keys are written out of order, so a list in order of insertion fails. Each value is the
    // key's index, which ties an entry to its own key.
    for (size_t i = 0; i < keys.size(); ++i) prefs.SetInt(keys[i], static_cast<int32_t>(i));
    prefs.SetFloat("f", -0.0f);
    prefs.SetString("s", Bytes("x\0y", 3));

    std::vector<PrefEntry> expected;
    for (size_t i = 0; i < keys.size(); ++i) expected.push_back({keys[i], static_cast<int32_t>(i)});
    expected.push_back({"f", -0.0f});
    expected.push_back({"s", Bytes("x\0y", 3)});
    // std::string orders by unsigned bytes, as the store promises.
    std::sort(expected.begin(), expected.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });

    auto all = prefs.All();
    // An assertion and not an expectation, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, expected[i].key) << "position " << i;
        EXPECT_TRUE(SameBits(all[i].value, expected[i].value)) << all[i].ToString();
    }
}

TEST(PrefEntryTest, ToStringEscapesSoOneEntryIsOneLine) {
    struct Case {
        PrefEntry entry;
        std::string line;
    };
    // A line is key, tab, type, tab, value. Tab, newline, carriage return, NUL and backslash are
    // escaped in both key and value, so a raw tab only ever separates fields. The backslash needs
    // its own escape, or a stored backslash followed by t would look like an escaped tab. Floats
    // show up to nine significant digits, enough to tell any two floats apart, hence 0.100000001
    // for 0.1f.
    const Case cases[] = {
        {{"volume", int32_t{-7}}, "volume\tint\t-7"},
        {{"gamma", 0.1f}, "gamma\tfloat\t0.100000001"},
        {{"neg_zero", -0.0f}, "neg_zero\tfloat\t-0"},
        {{"inf", std::numeric_limits<float>::infinity()}, "inf\tfloat\tinf"},
        {{"nan", FloatBits(0x7fc00000u)}, "nan\tfloat\tnan"},
        {{"name", std::string("a\tb\nc\rd\\e")}, "name\tstring\ta\\tb\\nc\\rd\\\\e"},
        {{Bytes("k\0", 2), Bytes("\0", 1)}, "k\\0\tstring\t\\0"},
        {{"", std::string()}, "\tstring\t"},
        {{"utf8", std::string("caf\xc3\xa9")}, "utf8\tstring\tcaf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.entry.ToString(), c.line);
}

// ---- durability ----------------------------------------------------------------------------

// A child process opens the store, writes a key, tells the parent once the write returned, and
// keeps writing other keys; the parent kills it at once (often in the middle of a later
// write). The reported write must be there and the file must still be healthy.
TEST_F(PrefsFolderTest, AWriteThatReturnedSurvivesSigkill) {
    // The file is kept from one round to the next, so each round also checks the writes of the
    // rounds before it, and a store that has been through several kills.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The pipe carries one byte from child to parent. Each side closes the end it does not
            // use.
            close(fds[0]);
            Prefs prefs(m_db);
            // The value is round * 10 + 1, so round 0 stores 1 and round 3 stores 31. It is never
            // 0, which is what GetInt answers for a lost key.
            bool ok = prefs.SetInt("round_" + std::to_string(round), round * 10 + 1);
            char byte = ok ? 'y' : 'n';
            // Sent only after SetInt has returned, so once the parent has read the byte the write
            // counts as finished and must survive. The kill ends the process but not the system,
            // so this says nothing about a power cut.
            if (write(fds[1], &byte, 1) != 1) _exit(2);
            for (int i = 0;; ++i) prefs.SetInt("noise_" + std::to_string(i), i); // until killed
        }
        // Without this the parent would itself hold a write end open, and the read below would
        // block forever if the child died without sending its byte.
        close(fds[1]);
        char byte = 0;
        ssize_t got = read(fds[0], &byte, 1);
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, and its file locks with it, before the store is
        // opened again.
        waitpid(pid, &status, 0);
        close(fds[0]);
        // A read of 0 means end of file: the child went away without sending anything.
        ASSERT_EQ(got, 1) << "the child died before writing";
        ASSERT_EQ(byte, 'y') << "the child's write failed";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Drops messages from earlier rounds, so the checks below judge this opening alone.
        Log::ClearHistory();
        Prefs prefs(m_db);
        EXPECT_TRUE(prefs.IsPersistent());
        for (int r = 0; r <= round; ++r)
            EXPECT_EQ(prefs.GetInt("round_" + std::to_string(r)), r * 10 + 1) << "round " << r;
        EXPECT_TRUE(Matching("prefs.db.corrupt-").empty()) << "a killed writer damaged the file";
        // The text after << is evaluated only when the check fails, and then the history holds at
        // least one line, so front() never meets an empty list.
        EXPECT_FALSE(Log::Contains("Prefs:")) << Log::History().front();
    }
}

// ---- damaged files ---------------------------------------------------------------------------

struct DamagedFile {
    // Also becomes part of the test's name, so it must be unique in the table and made only of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Fills the store's path with the damaged file; gets the folder and the path.
    void (*make)(const fs::path& dir, const std::string& db);
};

// Overwriting is needed by the test that damages the store twice, where the second fixture lands
// on the file the first store left. A missing fixture throws, and the test fails there.
void CopyFixture(const char* fixture, const std::string& db) {
    fs::copy_file(fs::path(DR_TESTS_DIR) / "prefs" / "data" / fixture, db, fs::copy_options::overwrite_existing);
}

// A real store file with a few entries, closed so its log is folded into the main file.
std::string HealthyStoreBytes(const fs::path& dir) {
    // Built under another name and removed afterwards, so the store's real path stays unused until
    // the damaged bytes are written to it.
    std::string path = (dir / "healthy.db").string();
    {
        Prefs prefs(path);
        // The values alone come to 200 * 100 = 20000 bytes. That spreads the file over several
        // pages, which the cases that halve it or wipe part of it depend on.
        for (int i = 0; i < 200; ++i) prefs.SetString("key_" + std::to_string(i), std::string(100, 'v'));
    }
    // Reads the main file only, so it has to come after the block that closes the store.
    std::string bytes = ReadBytes(path);
    fs::remove(path);
    return bytes;
}

const DamagedFile kDamagedFiles[] = {
    {"UnrelatedDatabase", [](const fs::path&, const std::string& db) { CopyFixture("unrelated.db", db); }},
    {"WrongTableShape", [](const fs::path&, const std::string& db) { CopyFixture("wrong-shape.db", db); }},
    {"MalformedRow", [](const fs::path&, const std::string& db) { CopyFixture("bad-row.db", db); }},
    {"GarbageBytes",
     [](const fs::path&, const std::string& db) {
         // The bytes come from a fixed seed, so every run sees the same garbage. Each step keeps
         // the top 8 bits of a 32-bit product; the unsigned arithmetic wraps by definition.
         std::string bytes(4096, '\0');
         uint32_t x = 12345;
         for (char& b : bytes) b = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
         WriteBytes(db, bytes);
     }},
    {"TextFile", [](const fs::path&, const std::string& db) { WriteBytes(db, "volume=7\nmusic=on\n"); }},
    {"TruncatedHeader",
     [](const fs::path& dir, const std::string& db) { WriteBytes(db, HealthyStoreBytes(dir).substr(0, 60)); }},
    {"TruncatedToHalf",
     [](const fs::path& dir, const std::string& db) {
         std::string bytes = HealthyStoreBytes(dir);
         WriteBytes(db, bytes.substr(0, bytes.size() / 2));
     }},
    {"ZeroedPage",
     [](const fs::path& dir, const std::string& db) {
         std::string bytes = HealthyStoreBytes(dir);
         // Clears bytes 4096 to 8191 and leaves the file's header alone, so the damage cannot be
         // seen from the header. The file must be at least 8192 bytes long or the iterators run
         // past the end; the 200 entries of HealthyStoreBytes see to that.
         std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\0'); // a b-tree page wiped
         WriteBytes(db, bytes);
     }},
};

// GoogleTest finds this by its name and argument type. Without it, a failure would show the
// parameter as raw bytes.
void PrintTo(const DamagedFile& c, std::ostream* os) { *os << c.name; }

class PrefsDamagedFileTest : public PrefsFolderTest, public ::testing::WithParamInterface<DamagedFile> {
protected:
    // Files moved aside, without the -wal/-shm files that go with them.
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> names;
        for (const std::string& n : Matching("prefs.db.corrupt-")) {
            // The length check comes first because n.size() - 4 would wrap around for a shorter
            // name, and compare throws when its position lies past the end.
            bool side = n.size() > 4 && (n.compare(n.size() - 4, 4, "-wal") == 0 || n.compare(n.size() - 4, 4, "-shm") == 0);
            if (!side) names.push_back(n);
        }
        return names;
    }
};

TEST_P(PrefsDamagedFileTest, IsMovedAsideAndTheStoreStartsEmptyAndWritable) {
    GetParam().make(m_dir, m_db);
    // Has to be read before the store is opened, since opening moves the file away from this path.
    const std::string original = ReadBytes(m_db);
    // Some cases build a healthy store first; messages from that must not count.
    Log::ClearHistory();
    {
        Prefs prefs(m_db);
        // Looked at while the store is still open: the move belongs to opening, not to closing or
        // to the first write.
        auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // Compared with == inside EXPECT_TRUE, so that a failure does not print whole binary
        // files.
        EXPECT_TRUE(ReadBytes(m_dir / aside[0]) == original) << "the damaged file must be kept as it was";
        const std::string asidePath = (m_dir / aside[0]).string();
        bool named = false;
        // A single line has to carry the prefix and both paths; the pieces spread over several
        // messages do not count. Calling rfind with position 0 tests only whether the line starts
        // with the text.
        for (const std::string& line : Log::History())
            named = named || (line.rfind("Prefs:", 0) == 0 && line.find(m_db) != std::string::npos &&
                              line.find(asidePath) != std::string::npos);
        EXPECT_TRUE(named) << "one Prefs: message should name " << m_db << " and " << asidePath;
        // SQLite's own words for what is wrong, not those of a later call that worked.
        EXPECT_FALSE(Log::Contains("not an error")) << testing::PrintToString(Log::History());
        EXPECT_TRUE(prefs.IsPersistent());
        EXPECT_EQ(prefs.Path(), m_db);
        EXPECT_TRUE(prefs.All().empty());
        ASSERT_TRUE(prefs.SetString("fresh", "start"));
    }
    // The second opening is judged by itself. Any message from the store here would mean that it
    // did not take its own fresh file as healthy.
    Log::ClearHistory();
    Prefs reopened(m_db);
    EXPECT_EQ(reopened.GetString("fresh"), "start");
    EXPECT_EQ(AsideFiles().size(), 1u);
    EXPECT_FALSE(Log::Contains("Prefs:"));
}

// Runs the test once per table entry and uses the entry's name as the last part of the test's
// name, so a single kind of damage can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Files, PrefsDamagedFileTest, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFolderTest, SideFilesMoveAsideWithTheDamagedFile) {
    CopyFixture("unrelated.db", m_db);
    // Plain filler, not a valid log. The test only needs bytes it can recognise afterwards.
    const std::string wal(100, 'w');
    WriteBytes(m_db + "-wal", wal);
    {
        Prefs prefs(m_db);
        ASSERT_TRUE(prefs.IsPersistent());
        EXPECT_TRUE(prefs.All().empty());
        ASSERT_TRUE(prefs.SetInt("k", 1));
    }
    auto aside = Matching("prefs.db.corrupt-");
    ASSERT_FALSE(aside.empty());
    // The first name must be the main file, because "-wal" is appended to it below. In a sorted
    // list it is, since the shorter name comes before the same name with a suffix.
    const fs::path base = m_dir / aside[0];
    EXPECT_TRUE(ReadBytes(base) == ReadBytes(fs::path(DR_TESTS_DIR) / "prefs/data/unrelated.db"));
    EXPECT_TRUE(ReadBytes(base.string() + "-wal") == wal) << "the log must go aside untouched";
    // The stale log is not replayed into the fresh store.
    Prefs reopened(m_db);
    // Only the "k" written above, so nothing came over from the damaged database or its log.
    EXPECT_EQ(reopened.All().size(), 1u);
}

TEST_F(PrefsFolderTest, DamagedTwiceInOneSecondKeepsBothCopies) {
    // Both passes normally finish within one second, so an aside name made only from the time in
    // seconds would come out the same twice, and the second file would replace the first.
    for (const char* fixture : {"unrelated.db", "bad-row.db"}) {
        CopyFixture(fixture, m_db);
        // Lives for one pass, so the first store is closed before the second fixture is copied
        // over its file.
        Prefs prefs(m_db);
        EXPECT_TRUE(prefs.All().empty());
    }
    auto aside = Matching("prefs.db.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(m_dir / aside[0]), ReadBytes(m_dir / aside[1])};
    // Sorting both lists by content lets the test pass whichever copy got which name.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected = {ReadBytes(fs::path(DR_TESTS_DIR) / "prefs/data/unrelated.db"),
                                         ReadBytes(fs::path(DR_TESTS_DIR) / "prefs/data/bad-row.db")};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(contents == expected) << "both damaged files must be kept as they were";
}

// ---- paths that cannot hold a store ----------------------------------------------------------

// Each gives the path to open (made inside the test folder where needed); nothing is moved
// and the store runs in memory.
struct UnusablePath {
    const char* name;
    std::string (*make)(const fs::path& dir);
    // True where the case rests on permission bits, which do not hold root back.
    bool needsNonRoot;
};

void PrintTo(const UnusablePath& c, std::ostream* os) { *os << c.name; }

const UnusablePath kUnusablePaths[] = {
    {"FolderAtThePath",
     [](const fs::path& dir) {
         // The inner folder keeps "prefs.db" from being empty, so a plain remove of that path
         // would fail too.
         fs::create_directories(dir / "prefs.db" / "keep");
         return (dir / "prefs.db").string();
     },
     false},
    {"FileWhereTheFolderShouldBe",
     [](const fs::path& dir) {
         // The parent of the store's path is an ordinary file here, so the folder can neither be
         // used nor created.
         WriteBytes(dir / "plain", "not a folder");
         return (dir / "plain" / "prefs.db").string();
     },
     false},
    {"ProcFilesystem", [](const fs::path&) { return std::string("/proc/darkroom-test/prefs.db"); }, false},
    {"ReadOnlyFolder",
     [](const fs::path& dir) {
         fs::create_directories(dir / "locked");
         // Mode 0555 lets the folder be listed and entered, but no file can be created in it.
         chmod((dir / "locked").c_str(), 0555);
         return (dir / "locked" / "prefs.db").string();
     },
     true},
};

class PrefsUnusablePathTest : public PrefsFolderTest, public ::testing::WithParamInterface<UnusablePath> {
protected:
    void TearDown() override {
        std::error_code ec;
        // Nothing can be deleted from a folder without write permission, so it is given back
        // before the base class's TearDown runs. Only one case creates "locked"; for the others
        // the error goes into ec and is ignored.
        fs::permissions(m_dir / "locked", fs::perms::owner_all, ec);
        PrefsFolderTest::TearDown();
    }
};

TEST_P(PrefsUnusablePathTest, FallsBackToMemoryWithAMessage) {
    if (GetParam().needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    std::string path = GetParam().make(m_dir);
    // Taken after make, so the obstacle itself is part of the expected listing.
    auto before = Matching("");
    Log::ClearHistory();
    Prefs prefs(path);
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_EQ(prefs.Path(), "");
    bool said = false;
    for (const std::string& line : Log::History())
        said = said || (line.rfind("Prefs:", 0) == 0 && line.find("memory") != std::string::npos);
    EXPECT_TRUE(said) << "no Prefs: message says the store is in memory";
    EXPECT_EQ(Matching(""), before) << "nothing in the folder may be moved or created";
    // Still a working store for this run.
    ASSERT_TRUE(prefs.SetInt("volume", 5));
    EXPECT_EQ(prefs.GetInt("volume"), 5);
    EXPECT_EQ(prefs.All().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, PrefsUnusablePathTest, ::testing::ValuesIn(kUnusablePaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsMemoryTest, EmptyPathKeepsTheStoreInMemory) {
    Log::ClearHistory();
    Prefs prefs("");
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_TRUE(Log::Contains("Prefs: no file given"));
    ASSERT_TRUE(prefs.SetString("k", "v"));
    EXPECT_EQ(prefs.GetString("k"), "v");
}

// ---- default location -------------------------------------------------------------------------

class PrefsDefaultPathTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so the values are saved here and put back in
    // TearDown; otherwise later tests would see the changed HOME.
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            // The value is copied into a string because the pointer from getenv may not survive a
            // later setenv. std::nullopt records that the variable was not set, which TearDown has
            // to tell apart from a variable set to empty text.
            m_saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    }
    // The names may be kept as bare pointers because they are string literals, which live as long
    // as the program.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// Without HOME the store goes where the system's user list puts this user's home, never into
// whatever folder the game was started from; the note says where.
TEST_F(PrefsDefaultPathTest, WithoutAUsableHomeTakesTheSystemsHomeFolderAndSaysSo) {
    struct passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir || user->pw_dir[0] != '/') GTEST_SKIP() << "this user has no home folder in the user list";
    // Copied into a string at once, since getpwuid returns a shared buffer that a later call may
    // overwrite.
    const std::string expected = std::string(user->pw_dir) + "/.local/share/darkroom/prefs.db";
    // An absolute XDG_DATA_HOME would win over HOME, as the next test shows, so it has to be out
    // of the way.
    unsetenv("XDG_DATA_HOME");
    // The cast gives the list one common type; a bare nullptr next to string literals would not
    // compile in this loop.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home ? home : "(unset)");
        if (home) setenv("HOME", home, 1);
        else unsetenv("HOME");
        std::string note;
        EXPECT_EQ(Prefs::DefaultPath(&note), expected);
        EXPECT_NE(note.find("HOME"), std::string::npos) << note;
        EXPECT_NE(note.find(expected), std::string::npos) << note;
    }
    setenv("HOME", "/home/tester", 1);
    // Starts with old text, so the check fails if DefaultPath leaves the note alone instead of
    // clearing it.
    std::string note = "stale";
    Prefs::DefaultPath(&note);
    EXPECT_EQ(note, "") << "nothing to say when HOME is set";
}

TEST_F(PrefsDefaultPathTest, UsesAnAbsoluteXdgDataHomeElseHome) {
    struct Case {
        const char* xdg; // nullptr: unset
        const char* expected;
    };
    // Only an absolute XDG_DATA_HOME is taken. A relative value is passed over just like an unset
    // one, and the path is then built from HOME.
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/darkroom/prefs.db"},
        {nullptr, "/home/tester/.local/share/darkroom/prefs.db"},
        {"", "/home/tester/.local/share/darkroom/prefs.db"},
        {"relative/dir", "/home/tester/.local/share/darkroom/prefs.db"},
    };
    setenv("HOME", "/home/tester", 1);
    for (const Case& c : cases) {
        if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
        else unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(Prefs::DefaultPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

// ---- threads ---------------------------------------------------------------------------------

TEST_F(PrefsFolderTest, ThreadsSharingOneStoreLoseNoWrites) {
    Prefs prefs(m_db);
    constexpr int kThreads = 3, kWrites = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&prefs, t] {
            for (int i = 0; i < kWrites; ++i) {
                std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                // The value names its writer and its turn: thread 2 at i = 5 stores 2005. Since i
                // stays below 1000, no two threads write the same value.
                prefs.SetInt(key, t * 1000 + i);
                // The results of these reads are not looked at. They are here to run beside the
                // other threads' writes; the values are checked after all threads have been
                // joined.
                prefs.GetInt(key);
                prefs.All();
            }
        });
    for (std::thread& th : threads) th.join();
    // Each thread has its own keys, so 3 * 20 = 60 entries must remain. Fewer means that a write
    // was lost.
    ASSERT_EQ(prefs.All().size(), static_cast<size_t>(kThreads * kWrites));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i) EXPECT_EQ(prefs.GetInt("t" + std::to_string(t) + "_" + std::to_string(i)), t * 1000 + i);
}

// ---- groups of writes ------------------------------------------------------------------------

TEST_F(PrefsFolderTest, AGroupIsSeenInsideItAndKeptWholeAfterIt) {
    Prefs prefs(m_db);
    {
        Prefs::Transaction group(prefs);
        ASSERT_TRUE(prefs.SetInt("a", 1));
        ASSERT_TRUE(prefs.SetString("b", "two"));
        {
            // Ends without a Commit of its own, and "c" must still be kept: the outer group's
            // Commit decides for both.
            Prefs::Transaction nested(prefs); // joins the outer group
            ASSERT_TRUE(prefs.SetFloat("c", 3.f));
        }
        EXPECT_EQ(prefs.GetInt("a"), 1) << "reads inside the group see its writes";
        EXPECT_TRUE(group.Commit());
        EXPECT_TRUE(group.Commit()) << "a second Commit changes nothing";
    }
    // The first store is still open here, so this one reads through the file and sees only what
    // was really committed.
    Prefs reopened(m_db);
    EXPECT_EQ(reopened.GetInt("a"), 1);
    EXPECT_EQ(reopened.GetString("b"), "two");
    EXPECT_EQ(reopened.GetFloat("c"), 3.f);
    EXPECT_FALSE(Log::Contains("Prefs:"));
}

// A child writes a group of three after one single write and is killed before the k-th write
// or the commit (the store's write hook counts them): the group is there wholly or not at all.
TEST_F(PrefsFolderTest, AGroupKilledAtAnyStepLeavesNoneOfIt) {
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        std::error_code ec;
        // Each step starts from nothing. The side files go as well, because a log left by the
        // killed child belongs to the store being removed. Files that do not exist are ignored
        // through ec.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(m_db + suffix, ec);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs prefs(m_db);
            int step = 0;
            // Set once the store is open, so whatever opening writes is not counted. The captured
            // step and k outlive the hook's use, as the child ends inside this block.
            prefs.SetWriteHook([&] {
                if (++step == k) raise(SIGKILL);
            });
            prefs.SetInt("before", 1); // steps 1 (write) and 2 (its commit)
            Prefs::Transaction group(prefs);
            prefs.SetInt("x", 1); // 3
            prefs.SetInt("y", 2); // 4
            prefs.SetInt("z", 3); // 5
            group.Commit();       // 6
            // Reached only if the hook was called fewer than k times. The parent then sees a
            // normal exit and fails at its signal check. _exit also keeps the child from running
            // on into the rest of the test program.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        Prefs prefs(m_db);
        // The lone write takes two steps, the write and its commit. Killed at step 2 the commit
        // has not happened and the key is absent; killed at step 3 it is there.
        EXPECT_EQ(prefs.HasKey("before"), k > 2);
        EXPECT_FALSE(prefs.HasKey("x") || prefs.HasKey("y") || prefs.HasKey("z")) << "part of the group was kept";
    }
}

// ---- other programs on the same store --------------------------------------------------------

// Several instances started at the same moment on a store that does not exist yet all end up
// saving to it, none in memory.
TEST_F(PrefsFolderTest, InstancesStartedTogetherOnANewStoreAllSave) {
    constexpr int kInstances = 6;
    // Serves as a starting gate. Nothing is ever written to it; the children wait in read until no
    // write end is open any more, which gives end of file.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child inherits a copy of the write end. A child that kept its copy would hold
            // the gate shut for itself and for all the others.
            close(go[1]);
            char byte;
            if (read(go[0], &byte, 1) != 0) _exit(3); // released together when the pipe closes
            Log::ClearHistory();
            Prefs prefs(m_db);
            bool ok = prefs.IsPersistent() && prefs.SetInt("instance" + std::to_string(i), i) &&
                      !Log::Contains("memory");
            // The child's log lives in its own memory, so it is printed here; the parent gets only
            // the exit code.
            for (const std::string& line : Log::History()) std::fprintf(stderr, "instance %d: %s\n", i, line.c_str());
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(go[0]);
    // This opens the gate, so it must come after the last fork.
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an instance did not save";
    }
    Prefs prefs(m_db);
    // One key per instance, so a missing entry means that one instance's write was lost even
    // though it reported success.
    EXPECT_EQ(prefs.All().size(), static_cast<size_t>(kInstances));
    EXPECT_TRUE(Matching("prefs.db.corrupt-").empty());
}

// Another connection holds the write lock for a while, then lets go.
void HoldWriteLock(const std::string& path, int ms, std::atomic<bool>& held) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. The flag is raised only when the lock is held, so the test that spins on it cannot
    // write too early.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // Nothing was changed, so the COMMIT only gives the lock back.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST_F(PrefsFolderTest, AWriteWaitsForALockHeldForAFewSeconds) {
    Prefs prefs(m_db);
    std::atomic<bool> held{false};
    // The hold must stay shorter than Prefs::kBusyWaitMs, or the store gives up on the file as in
    // the next test. std::ref is needed because std::thread copies its arguments.
    std::thread other(HoldWriteLock, m_db, 2500, std::ref(held));
    while (!held) std::this_thread::yield();
    EXPECT_TRUE(prefs.SetInt("k", 1));
    other.join();
    EXPECT_TRUE(prefs.IsPersistent());
    // A second store reads the value from the file, which shows that the delayed write was saved
    // and not just remembered.
    EXPECT_EQ(Prefs(m_db).GetInt("k"), 1);
}

// Past the wait the store goes on in memory with what it had and says so once.
TEST_F(PrefsFolderTest, ALockHeldTooLongMovesTheStoreIntoMemoryWithOneMessage) {
    Prefs prefs(m_db);
    ASSERT_TRUE(prefs.SetInt("earlier", 7));
    std::atomic<bool> held{false};
    // Measured from the store's own limit, so the lock outlasts the wait by 1.5 seconds even if
    // the limit is changed.
    std::thread other(HoldWriteLock, m_db, Prefs::kBusyWaitMs + 1500, std::ref(held));
    while (!held) std::this_thread::yield();
    Log::ClearHistory();
    EXPECT_TRUE(prefs.SetInt("k", 1)) << "the write is kept, in memory";
    // The store has already moved into memory by now, so this write must add no second message;
    // the count below checks that.
    EXPECT_TRUE(prefs.SetInt("k2", 2));
    // The lock is released before the file is opened again further down.
    other.join();
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_EQ(prefs.GetInt("earlier"), 7) << "what the file held goes along";
    EXPECT_EQ(prefs.GetInt("k"), 1);
    int messages = 0;
    // The comparison counts as 1 or 0, so this adds up the lines that start with the prefix.
    for (const std::string& line : Log::History()) messages += line.rfind("Prefs:", 0) == 0;
    EXPECT_EQ(messages, 1) << testing::PrintToString(Log::History());
    EXPECT_TRUE(Log::Contains("without saving"));
    EXPECT_FALSE(Prefs(m_db).HasKey("k")) << "the file was left as it was";
}

// ---- files this user may not change ----------------------------------------------------------

class PrefsPermissionTest : public PrefsFolderTest {
protected:
    void SetUp() override {
        PrefsFolderTest::SetUp();
        if (geteuid() == 0) GTEST_SKIP() << "root reads and writes everything";
        // Closed when SetUp returns, so the file is complete before a test takes its permissions
        // away. For root the skip above leaves SetUp early and the test body does not run.
        Prefs prefs(m_db);
        prefs.SetInt("XP", 600);
        prefs.SetFloat("Volume", 0.5f);
    }
    void TearDown() override {
        std::error_code ec;
        // The folder comes first, since the file can be reached only through it. Errors are
        // ignored, because after a skip there is no store file.
        fs::permissions(m_dir, fs::perms::owner_all, ec);
        fs::permissions(m_db, fs::perms::owner_read | fs::perms::owner_write, ec);
        PrefsFolderTest::TearDown();
    }
};

TEST_F(PrefsPermissionTest, AnUnreadableStoreIsLeftAloneAndTheGameRunsWithoutSaving) {
    std::string bytes = ReadBytes(m_db);
    chmod(m_db.c_str(), 0);
    auto before = Matching("");
    Log::ClearHistory();
    Prefs prefs(m_db);
    EXPECT_FALSE(prefs.IsPersistent());
    EXPECT_TRUE(Log::Contains("cannot read")) << testing::PrintToString(Log::History());
    EXPECT_TRUE(Log::Contains("without saving"));
    EXPECT_EQ(Matching(""), before) << "nothing moved aside";
    // The test has to be able to read the file again for the comparison below.
    chmod(m_db.c_str(), 0600);
    EXPECT_TRUE(ReadBytes(m_db) == bytes);
}

TEST_F(PrefsPermissionTest, AStoreInAReadOnlyFolderOrFileIsStillRead) {
    // The first pass locks the folder and leaves the file writable; the second does the opposite.
    // Either one must be enough to make the store run from memory with the file's values loaded.
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
        if (folder) chmod(m_dir.c_str(), 0555);
        else chmod(m_db.c_str(), 0444);
        auto before = Matching("");
        Log::ClearHistory();
        {
            Prefs prefs(m_db);
            EXPECT_FALSE(prefs.IsPersistent());
            EXPECT_EQ(prefs.GetInt("XP"), 600);
            EXPECT_EQ(prefs.GetFloat("Volume"), 0.5f);
            EXPECT_TRUE(prefs.SetInt("XP", 700)) << "kept in memory for the run";
            EXPECT_EQ(prefs.GetInt("XP"), 700);
            EXPECT_TRUE(Log::Contains("read-only")) << testing::PrintToString(Log::History());
        }
        EXPECT_EQ(Matching(""), before);
        // Both modes are reset, though each pass changed only one, so that the next pass starts
        // from the same state.
        chmod(m_dir.c_str(), 0700);
        chmod(m_db.c_str(), 0600);
        // Still 600: the 700 set above lived only in that store's memory.
        EXPECT_EQ(Prefs(m_db).GetInt("XP"), 600);
    }
}

// ---- reading without changing anything (--dump-prefs) -----------------------------------------

TEST_F(PrefsFolderTest, ReadOnlyListsAGoodStoreAndRefusesOthersChangingNothing) {
    {
        Prefs prefs(m_db);
        prefs.SetInt("XP", 5);
        prefs.SetString("GameLevel", "Level1");
    }
    struct Case {
        const char* name;
        std::string path;
        bool ok;
        const char* says;
    };
    fs::create_directories(m_dir / "folder");
    fs::copy_file(fs::path(DR_TESTS_DIR) / "prefs/data/bad-row.db", m_dir / "damaged.db");
    WriteBytes(m_dir / "garbage.db", std::string(4096, 'x'));
    const Case cases[] = {
        {"Good", m_db, true, ""},
        {"Missing", (m_dir / "none" / "prefs.db").string(), false, "does not exist"},
        {"Folder", (m_dir / "folder").string(), false, "is a folder"},
        {"Damaged", (m_dir / "damaged.db").string(), false, "malformed"},
        {"NotADatabase", (m_dir / "garbage.db").string(), false, "not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = Matching("");
        // Left empty for the folder and the missing path, which have no bytes to compare.
        std::string bytes = fs::is_regular_file(c.path) ? ReadBytes(c.path) : "";
        std::vector<PrefEntry> entries;
        std::string error;
        EXPECT_EQ(Prefs::ReadOnly(c.path, entries, error), c.ok) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.ok) {
            ASSERT_EQ(entries.size(), 2u);
            // The entries come sorted by key bytes, and "GameLevel" sorts before "XP" although it
            // was written second.
            EXPECT_EQ(entries[0].ToString(), "GameLevel\tstring\tLevel1");
            EXPECT_EQ(entries[1].ToString(), "XP\tint\t5");
        }
        EXPECT_EQ(Matching(""), before) << "nothing created, moved or removed";
        if (!bytes.empty()) {
            EXPECT_TRUE(ReadBytes(c.path) == bytes) << "the file was changed";
        }
        // The missing store's parent folder must not be created by looking for it.
        EXPECT_FALSE(fs::exists(m_dir / "none"));
    }
    for (const Case& c : cases) {
        std::vector<PrefEntry> entries;
        std::string error;
        Prefs::ReadOnly(c.path, entries, error);
        EXPECT_EQ(error.find("not an error"), std::string::npos) << error;
    }
    // A running game's store: its latest write, still in the -wal log, is read too.
    Prefs live(m_db);
    ASSERT_TRUE(live.SetInt("XP", 9));
    // Makes sure the case is real: with no log, reading the main file alone would be enough.
    ASSERT_TRUE(fs::exists(m_db + "-wal"));
    auto before = Matching("");
    std::vector<PrefEntry> entries;
    std::string error;
    ASSERT_TRUE(Prefs::ReadOnly(m_db, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].ToString(), "XP\tint\t9");
    EXPECT_EQ(Matching(""), before);
}

// A game killed with changes still in its -wal log: --dump-prefs reads them without writing a
// byte beside the store (SQLite's reader would rewrite or create the -shm index).
TEST_F(PrefsFolderTest, ReadOnlyReadsALeftoverLogWithoutTouchingAnyFile) {
    for (bool keepIndex : {true, false}) {
        SCOPED_TRACE(keepIndex ? "log and its index left" : "log alone left");
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(m_db + suffix, ec);
        {
            // Closed normally, so 600 is in the main file. The child's later 900 is only in the
            // log, and the value read shows whether the log was used.
            Prefs prefs(m_db);
            prefs.SetInt("XP", 600);
        }
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs prefs(m_db);
            prefs.SetInt("XP", 900);
            // Killed with the store still open, so no closing step folds the log into the main
            // file.
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // An empty log would make the test pass or fail for the wrong reason.
        ASSERT_GT(fs::file_size(m_db + "-wal"), 0u);
        // Leaves a log without its index, so the reader has to get by without one and may not
        // create it.
        if (!keepIndex) fs::remove(m_db + "-shm");
        struct File {
            std::string name, bytes;
            // The time of change shows a file that was rewritten with the very same bytes, which a
            // comparison of contents would miss.
            int64_t mtime;
            bool operator==(const File&) const = default;
        };
        auto files = [&] {
            std::vector<File> out;
            for (const std::string& n : Matching("")) {
                struct stat st {};
                stat((m_dir / n).c_str(), &st);
                // Seconds and nanoseconds joined into one count of nanoseconds: 2 s and 5 ns give
                // 2000000005. Widening to 64 bits before the multiplication keeps the product from
                // overflowing.
                out.push_back({n, ReadBytes(m_dir / n), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
            }
            return out;
        };
        const auto before = files();
        std::vector<PrefEntry> entries;
        std::string error;
        ASSERT_TRUE(Prefs::ReadOnly(m_db, entries, error)) << error;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].ToString(), "XP\tint\t900") << "the change in the log was not read";
        EXPECT_TRUE(files() == before) << "a file beside the store was created or written";
    }
}

} // namespace
} // namespace dr::test
