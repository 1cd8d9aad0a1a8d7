#pragma once
// The preference store: settings and progress kept across runs in one SQLite file.
//
// Keys are byte strings (any bytes, NUL included; they sort by plain byte order, which for
// UTF-8 keys is code point order). A value is a 32-bit signed integer, a 32-bit float or a text
// (any bytes, NUL included). Floats are stored as their 32-bit pattern, so every value,
// NaN payloads and -0.0f included, reads back bit for bit.
//
// Every Set*/DeleteAll call is its own transaction, committed (WAL, synchronous=FULL) before
// the call returns: a process killed right after a write returned loses nothing. Writes that
// belong together (one menu action writing several keys) go in one Prefs::Transaction, so that
// a kill between them keeps all of them or none.
// Writes cost a disk sync each (milliseconds), so call them on menu actions, not per frame.
//
// Another program holding the file's write lock is waited for (kBusyWaitMs); when it still
// holds it, the store copies what it has into memory, keeps working there for the rest of the
// run and says once that changes will not be saved.
//
// A file that is damaged (not a database, failing SQLite's quick check, tables of another
// shape, rows the store never writes) is renamed to "<path>.corrupt-<UTC time>" (with its
// -wal/-shm files) and the store starts empty; one "Prefs:" message names both paths. Only
// damage found by a read that worked counts: a file that cannot be used because of the system
// (a full disk, an I/O error, permissions, a read-only folder) is never moved. The refused
// file is only read before it is moved, so the copy aside is byte for byte what was found. A
// folder or other non-file at the path is left where it is. A file that can be read but not
// written, or not opened for writing now (a full disk), is read into memory, so its settings
// and progress still hold for the run, and the next start with room finds it as it was; one
// that cannot be read (permissions) is left untouched and the store starts empty in memory.
// Either way the log says so and SaveProblem() gives the player's screen a sentence. The
// constructor never throws.
//
// All methods are safe to call from any thread (one lock per store).
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dr {

enum class PrefType { Int, Float, String };

// "int", "float" or "string": the type column of `darkroom --dump-prefs`.
const char* PrefTypeName(PrefType type);

struct PrefEntry {
    std::string key;
    std::variant<int32_t, float, std::string> value;

    PrefType Type() const { return static_cast<PrefType>(value.index()); }
    // One `darkroom --dump-prefs` line, without the newline: key TAB type TAB value.
    // Floats use "%.9g", which reads back to the same float (nan/inf print as such).
    // So that one entry stays one line, backslash, tab, newline, carriage return and NUL in the
    // key or text are written as \\ \t \n \r \0; every other byte is written as it is.
    std::string ToString() const;

    bool operator==(const PrefEntry&) const = default;
};

class Prefs {
public:
    using Entry = PrefEntry;

    // How long a write waits for another program's lock before the store gives up on the file.
    static constexpr int kBusyWaitMs = 5000;

    // A group of writes that lands as one. While it lives, this thread's writes to the store
    // join the group in the order they are made (other threads wait), and reads see them at
    // once. The group is committed when the outermost Transaction ends, or at Commit(); when
    // any write of it failed, none of it is kept. Nested Transactions join the outer group.
    class Transaction {
    public:
        explicit Transaction(Prefs& prefs);
        ~Transaction() { Commit(); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Ends the group: true when every write of it was kept (or, nested, nothing failed yet).
        bool Commit();

    private:
        Prefs& m_prefs;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_open = true;
        bool m_kept = false;
    };

    // Reads the store at path without creating, moving or changing anything (for
    // `darkroom --dump-prefs`). False, with error saying why, when there is no usable store.
    static bool ReadOnly(const std::string& path, std::vector<Entry>& entries, std::string& error);

    // $XDG_DATA_HOME/darkroom/prefs.db; $HOME/.local/share/darkroom/prefs.db when XDG_DATA_HOME
    // is unset, empty or not an absolute path (such values are ignored, as XDG asks). Without
    // a usable HOME either (unset, empty or relative), the home folder the system's user list
    // gives this user, and `note` says so; when even that is unknown, "" (keep the store in
    // memory) and `note` says why. The current folder is never taken: a player who starts the
    // game from somewhere else would find the progress gone.
    static std::string DefaultPath(std::string* note = nullptr);

    // Opens or creates the store at path, creating missing folders. An empty path keeps the
    // store in memory. See the top of this file for what happens to an unusable file.
    explicit Prefs(std::string path);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    bool HasKey(const std::string& key);
    // The type of the value the key holds; nullopt when the key is absent.
    std::optional<PrefType> TypeOf(const std::string& key);
    // The value, or 0 / 0.0f / "" when the key is absent or holds another type
    // (no conversion between types: a key set with SetFloat(1.5f) answers GetInt() with 0).
    int32_t GetInt(const std::string& key);
    float GetFloat(const std::string& key);
    std::string GetString(const std::string& key);

    // Replace whatever the key held, of any type. False (and an error logged) when the write
    // could not be committed, e.g. a full disk; the old value is then kept.
    bool SetInt(const std::string& key, int32_t value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    // Removes every key. False when that could not be committed.
    bool DeleteAll();

    // Every entry, sorted by key bytes.
    std::vector<Entry> All();

    // The file in use; empty when the store lives in memory.
    const std::string& Path() const { return m_path; }
    // False when the store lives in memory and nothing will outlast this run.
    bool IsPersistent() const { return !m_path.empty(); }
    // Why progress is not being saved, as words for the player's screen ("the disk is full"):
    // the store runs in memory because of a problem (a full disk or an I/O error at the start,
    // a read-only, unreadable or locked file), or, on a file, its last write could not be
    // committed (cleared by the next commit that works). Empty when saving works, and for a
    // store kept in memory on purpose (an empty path).
    std::string SaveProblem();

    // Makes SaveProblem() answer `reason` for a store the program had to keep in memory (no
    // home folder known).
    void NoteNotSaving(const std::string& reason);

    // For tests of what a kill does: called before each write is made and before each commit.
    void SetWriteHook(std::function<void()> hook);

private:
    // Outcome of trying one file; Unusable files are moved aside, others are left alone.
    enum class OpenResult { Ok, Unusable, Unavailable };

    OpenResult OpenFile(const std::string& path, std::string& reason);
    bool OpenMemory();
    // Opens the file read-only into memory; the store then keeps its entries for this run.
    // missedLog: changes still in its -wal log could not be read with it.
    bool OpenCopyInMemory(const std::string& path, std::string& reason, bool& missedLog);
    // A write or commit of a persistent store failed with SQLite code rc: SaveProblem says so.
    void NoteFailedSave(int rc);
    // Copies the open file's entries into memory and goes on there (the file stays as it is).
    void FallBackToMemory(const std::string& reason);
    // Start and end of a group of writes (implicit for a single write); the lock is held.
    void Begin();
    bool End();
    bool PrepareStatements(std::string& reason);
    void Close();
    // One write: binds the statement (fetched once the group has begun) and steps it.
    bool Write(sqlite3_stmt* Prefs::*statement, const std::function<void(sqlite3_stmt*)>& bind, const char* what,
               const std::string& key);
    // Binds the key as parameter 1 and steps once; SQLITE_ROW means the key exists.
    int LookUp(const std::string& key);

    std::recursive_mutex m_mutex;
    std::string m_path;
    std::function<void()> m_writeHook;
    int m_depth = 0;          // nesting of open groups
    bool m_groupFailed = false; // a write of the open group failed: it is rolled back at its end
    std::string m_saveProblem; // see SaveProblem()
    bool m_lastSaveFailed = false; // m_saveProblem is about a failed write, not the start
    int m_openCode = 0;        // the SQLite code of the last failed step of OpenFile
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_set = nullptr;
    sqlite3_stmt* m_deleteAll = nullptr;
    sqlite3_stmt* m_all = nullptr;
};

} // namespace dr
