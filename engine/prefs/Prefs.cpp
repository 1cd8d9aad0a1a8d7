#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"
#include "engine/core/TextFile.h"

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dr {
namespace {

// Written to the database header so that a stranger's SQLite file is never taken for ours.
constexpr int32_t kApplicationId = 0x44526b50; // "DRkP"
constexpr int kSchemaVersion = 1;

// The stored type column; equal to the PrefEntry variant index.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key BLOB NOT NULL PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Runs SQL that takes no parameters; returns the SQLite result code.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a query expected to answer one row; the first column of it is returned as text
// (empty when there is no row). rc receives the result code of the first step.
std::string QueryText(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::string result;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            if (text) result = reinterpret_cast<const char*>(text);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

// QueryText, tried again while another connection holds a lock that SQLite does not wait for
// by itself (switching the journal mode, reading while a log is being recovered).
std::string QueryTextWaiting(sqlite3* db, const char* sql, int& rc, int waitMs) {
    std::string result;
    for (int waited = 0;; waited += 10) {
        result = QueryText(db, sql, rc);
        int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || waited >= waitMs) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string Describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        // The connection's message belongs to its latest call: once a later call worked it
        // says "not an error", which must not be glued to the real one.
        const char* message = sqlite3_errmsg(db);
        if (message && text != message && std::strcmp(message, "not an error") != 0) text += std::string(": ") + message;
    }
    return text;
}

// Codes that say the file itself is damaged, found by a read that worked. An I/O error, a full
// disk, a lock or a permission says something about the system, not about the file: such a
// file stays exactly where it is, and the next start with room or rights finds everything.
bool IsCorruption(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return true;
    default:
        return false;
    }
}

// Why saving does not work, in words for the player (the log has SQLite's own).
std::string PlayerReason(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_IOERR: return (rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC)
                                  ? "the disk cannot be written (it may be full)"
                                  : "the disk cannot be read or written";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return "the save file cannot be written";
    case SQLITE_CANTOPEN: return "the save file cannot be opened";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program holds the save file";
    case SQLITE_NOMEM: return "the game ran out of memory";
    default: return "the save file cannot be used";
    }
}

// "<path>.corrupt-20240131T235959Z", with "-2", "-3"... when that name is taken.
std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(name, ec)) && n < 1000; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Renames the file and its SQLite side files; returns the new name, empty on failure
// (error then describes why).
std::string MoveAside(const std::string& path, std::string& error) {
    std::string aside = AsideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path + suffix;
        if (fs::exists(fs::symlink_status(side, ec))) {
            fs::rename(side, aside + suffix, ec);
            // A side file left behind would be replayed into the fresh database: drop it.
            if (ec) fs::remove(side, ec);
        }
    }
    return aside;
}

// The prefs table as PRAGMA table_info reports it: name, declared type, not null, pk.
bool TableHasExpectedShape(sqlite3* db, std::string& reason) {
    struct Column {
        const char* name;
        const char* type;
        int notNull;
        int pk;
    };
    static constexpr Column kExpected[] = {
        {"key", "BLOB", 1, 1}, {"type", "INTEGER", 1, 0}, {"value", "", 0, 0}};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr) != SQLITE_OK) {
        reason = "cannot read the table layout: " + Describe(db, sqlite3_errcode(db));
        return false;
    }
    size_t count = 0;
    bool ok = true;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (count < std::size(kExpected)) {
            const Column& want = kExpected[count];
            auto text = [&](int col) {
                const unsigned char* t = sqlite3_column_text(stmt, col);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            if (text(1) != want.name || text(2) != want.type ||
                sqlite3_column_int(stmt, 3) != want.notNull || sqlite3_column_int(stmt, 5) != want.pk)
                ok = false;
        }
        ++count;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        reason = "cannot read the table layout: " + Describe(db, rc);
        return false;
    }
    if (count == 0) {
        reason = "the prefs table is missing";
        return false;
    }
    if (!ok || count != std::size(kExpected)) {
        reason = "the prefs table has an unexpected layout";
        return false;
    }
    return true;
}

enum class ValidateResult { Ok, Refused };

// The read-only checks that accept a file as ours: SQLite's quick check, our application id,
// the table's layout and rows the store could have written. fresh: an empty database that is
// still to be laid out. code: the SQLite error when a check could not run (else SQLITE_OK).
ValidateResult Validate(sqlite3* db, bool& fresh, std::string& reason, int& code) {
    int rc = SQLITE_OK;
    code = SQLITE_OK;
    fresh = false;
    // The message is taken now: the read's end below gives the connection a new one.
    auto error = [&](const char* what) {
        reason = std::string(what) + ": " + Describe(db, rc);
        code = rc;
        return ValidateResult::Refused;
    };
    // One snapshot for every check: another instance laying out a new file between two of
    // them must not make its half-seen state look like a stranger's database.
    Exec(db, "BEGIN");
    struct EndRead {
        sqlite3* db;
        ~EndRead() {
            if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        }
    } endRead{db};
    std::string check = QueryTextWaiting(db, "PRAGMA quick_check", rc, Prefs::kBusyWaitMs);
    if (rc != SQLITE_OK) return error("cannot check it");
    if (check != "ok") {
        reason = "quick check failed: " + check;
        return ValidateResult::Refused;
    }
    std::string appId = QueryText(db, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return error("cannot read its header");
    std::string objects = QueryText(db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return error("cannot read its schema");
    fresh = appId == "0" && objects == "0";
    if (fresh) return ValidateResult::Ok;
    if (appId != std::to_string(kApplicationId)) {
        reason = "it is not a Darkroom preference file";
        return ValidateResult::Refused;
    }
    if (!TableHasExpectedShape(db, reason)) return ValidateResult::Refused;
    // Rows the store could never have written mean the file was damaged or edited.
    std::string bad = QueryText(db,
                                "SELECT count(*) FROM prefs WHERE typeof(key) <> 'blob' OR NOT ("
                                "(type IN (0, 1) AND typeof(value) = 'integer' AND "
                                "value BETWEEN -2147483648 AND 2147483647) OR "
                                "(type = 2 AND typeof(value) = 'blob'))",
                                rc);
    if (rc != SQLITE_OK) return error("cannot read the entries");
    if (bad != "0") {
        reason = bad + " malformed entries";
        return ValidateResult::Refused;
    }
    return ValidateResult::Ok;
}

// Settings every connection to a store gets: full error codes, and a crafted file must not be
// able to run anything through triggers or views.
void Harden(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// An in-memory copy of the file at path, read without creating or changing anything next to
// it (and, like every file the game reads, only if it is a regular file: a pipe would block).
// Null, with reason, when it cannot be read.
sqlite3* OpenCopy(const std::string& path, std::string& reason) {
    std::string bytes, why;
    if (!ReadRegularFile(path, SIZE_MAX, bytes, why)) {
        reason = "cannot read it: it " + why;
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        reason = "cannot make room for it in memory";
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (!bytes.empty()) {
        // A copy in memory has no log beside it: mark it as an ordinary rollback-journal file
        // (header bytes 18 and 19), which is what its pages are once the log is folded in.
        if (bytes.size() >= 20 && bytes[18] == 2 && bytes[19] == 2) bytes[18] = bytes[19] = 1;
        auto* data = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
        if (!data) {
            reason = "cannot make room for it in memory";
            sqlite3_close_v2(db);
            return nullptr;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        int rc = sqlite3_deserialize(db, "main", data, static_cast<sqlite3_int64>(bytes.size()),
                                     static_cast<sqlite3_int64>(bytes.size()),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
        if (rc != SQLITE_OK) {
            reason = "cannot read it: " + Describe(db, rc);
            sqlite3_close_v2(db);
            return nullptr;
        }
    }
    Harden(db);
    return db;
}

// True when the file's -wal log holds changes that a copy of the file alone would miss.
bool HasLog(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// A copy in memory of the store at path with the changes still in its -wal log, read without
// creating or changing anything beside it (SQLite's own reader of a log writes its -shm index):
// the file and its log are copied into a private folder of the temporary directory, read there
// and removed. When that cannot be done (no room there either) the file alone is read, and
// missedLog says its latest changes are missing. Null, with reason, when nothing can be read.
sqlite3* OpenSnapshot(const std::string& path, std::string& reason, bool& missedLog) {
    missedLog = false;
    if (!HasLog(path)) return OpenCopy(path, reason);
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "darkroom-prefs-XXXXXX").string();
    sqlite3* memory = nullptr;
    if (!ec && mkdtemp(pattern.data())) {
        const fs::path folder = pattern;
        const std::string copy = (folder / "prefs.db").string();
        // The log first: a checkpoint between the two copies then leaves the main file newer
        // than the log, whose pages replay as they already are.
        bool copied = fs::copy_file(path + "-wal", copy + "-wal", ec) && !ec;
        copied = copied && fs::copy_file(path, copy, ec) && !ec;
        sqlite3* db = nullptr;
        if (copied && sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
            Harden(db);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
                sqlite3_backup* backup = sqlite3_backup_init(memory, "main", db, "main");
                int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
                if (!backup || sqlite3_backup_finish(backup) != SQLITE_OK || rc != SQLITE_DONE) {
                    sqlite3_close_v2(memory);
                    memory = nullptr;
                }
            } else {
                sqlite3_close_v2(memory);
                memory = nullptr;
            }
        }
        sqlite3_close_v2(db);
        fs::remove_all(folder, ec);
    }
    if (memory) {
        Harden(memory);
        return memory;
    }
    missedLog = true;
    return OpenCopy(path, reason);
}

void Finalize(sqlite3_stmt*& stmt) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
}

// Resets a statement after use so it holds no read lock and no bound copies.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string ColumnBytes(sqlite3_stmt* stmt, int col) {
    const void* data = sqlite3_column_blob(stmt, col);
    int size = sqlite3_column_bytes(stmt, col);
    if (!data || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
}

} // namespace

const char* PrefTypeName(PrefType type) {
    switch (type) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
    }
    return "?";
}

std::string PrefEntry::ToString() const {
    std::string out;
    AppendEscaped(out, key);
    out += '\t';
    out += PrefTypeName(Type());
    out += '\t';
    if (const auto* i = std::get_if<int32_t>(&value)) {
        out += std::to_string(*i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(*f));
        out += buffer;
    } else {
        AppendEscaped(out, std::get<std::string>(value));
    }
    return out;
}

std::string Prefs::DefaultPath(std::string* note) {
    if (note) note->clear();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && home[0] == '/') {
            base = fs::path(home) / ".local" / "share";
        } else {
            std::string userHome;
            struct passwd entry {};
            struct passwd* found = nullptr;
            std::vector<char> buffer(16384);
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
                found->pw_dir[0] == '/')
                userHome = found->pw_dir;
            const std::string unset = home ? "HOME is not an absolute path" : "HOME is not set";
            if (userHome.empty()) {
                if (note)
                    *note = unset + ", XDG_DATA_HOME neither, and the system knows no home folder for this user: the game "
                                    "runs without saving (set HOME, or give --prefs PATH)";
                return {};
            }
            base = fs::path(userHome) / ".local" / "share";
            if (note)
                *note = unset + "; the preferences go to the home folder the system gives this user: " +
                        (base / "darkroom" / "prefs.db").string();
        }
    }
    return (base / "darkroom" / "prefs.db").string();
}

void Prefs::NoteNotSaving(const std::string& reason) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_saveProblem = reason;
}

Prefs::Prefs(std::string path) {
    try {
        if (path.empty()) {
            Log::Warning("Prefs: no file given; keeping preferences in memory only, they will be lost at exit");
            OpenMemory();
            return;
        }
        // An absolute path can never be read by SQLite as ":memory:" or a "file:" URI.
        std::error_code ec;
        fs::path absolute = fs::absolute(path, ec);
        if (!ec) path = absolute.string();
        fs::path folder = fs::path(path).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);

        std::string reason;
        fs::file_status status = fs::status(path, ec);
        // A file that cannot be opened for writing but can be read: its settings and progress
        // still hold for this run, in memory, and the file is left exactly as it is.
        auto readIntoMemory = [&](const std::string& why, const std::string& playerWhy) {
            std::string copyReason;
            bool missedLog = false;
            if (OpenCopyInMemory(path, copyReason, missedLog)) {
                Log::Error("Prefs: " + path + " " + why + "; it is left as it is, and its preferences are used for this run, "
                           "but the game runs without saving: changes will be lost at exit" +
                           (missedLog ? std::string(" (its latest changes, still in its -wal log, could not be read)")
                                      : std::string()));
            } else {
                Log::Error("Prefs: " + path + " " + why + ", and reading it failed too (" + copyReason +
                           "); it is left as it is, and the game runs without saving: changes will be lost at exit");
                OpenMemory();
            }
            m_saveProblem = playerWhy;
        };
        if (fs::is_regular_file(status)) {
            // Only a damaged file is set aside; one this user may not read is someone else's
            // business (wrong owner, a backup being restored) and stays exactly where it is.
            if (access(path.c_str(), R_OK) != 0) {
                Log::Error("Prefs: cannot read " + path + " (" + std::strerror(errno) +
                           "); it is left as it is, and the game runs without saving: changes will be lost at exit");
                m_saveProblem = "the save file cannot be read";
                OpenMemory();
                return;
            }
            std::string parent = folder.empty() ? std::string(".") : folder.string();
            if (access(path.c_str(), W_OK) != 0 || access(parent.c_str(), W_OK) != 0) {
                readIntoMemory("is read-only", "the save file cannot be written");
                return;
            }
        }
        OpenResult result = OpenFile(path, reason);
        if (result == OpenResult::Unusable) {
            std::string error;
            std::string aside = MoveAside(path, error);
            if (aside.empty()) {
                result = OpenResult::Unavailable;
                reason += "; moving it aside failed: " + error;
            } else {
                std::string freshReason;
                result = OpenFile(path, freshReason);
                if (result == OpenResult::Ok) {
                    Log::Warning("Prefs: " + path + " could not be used (" + reason + "); moved it to " + aside +
                                 " and started with empty preferences");
                } else {
                    reason += "; moved it to " + aside + ", but a fresh file failed too: " + freshReason;
                    result = OpenResult::Unavailable;
                }
            }
        }
        if (result != OpenResult::Ok) {
            const std::string playerWhy = PlayerReason(m_openCode);
            if (fs::is_regular_file(fs::status(path, ec))) {
                // A full disk or an I/O error is no damage: what the file holds is read for this
                // run, and the next start with room opens it as usual.
                readIntoMemory("cannot be used now (" + reason + ")", playerWhy);
            } else {
                Log::Error("Prefs: cannot use " + path + " (" + reason +
                           "); the game runs without saving: preferences are kept in memory only, changes will be lost at exit");
                m_saveProblem = playerWhy;
                OpenMemory();
            }
        }
    } catch (const std::exception& e) {
        Close();
        Log::Error(std::string("Prefs: opening failed (") + e.what() + "); keeping preferences in memory only");
        m_saveProblem = "the save file cannot be used";
        OpenMemory();
    }
}

Prefs::~Prefs() { Close(); }

void Prefs::Close() {
    Finalize(m_get);
    Finalize(m_set);
    Finalize(m_deleteAll);
    Finalize(m_all);
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

Prefs::OpenResult Prefs::OpenFile(const std::string& path, std::string& reason) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec); // a symlink to a real file is fine
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // Not something this store made: renaming someone's folder or device would be worse
        // than running without saved preferences.
        reason = fs::is_directory(status) ? "it is a folder" : "it is not a regular file";
        return OpenResult::Unavailable;
    }
    bool existed = fs::exists(status);

    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    m_openCode = SQLITE_OK;
    // what: the step that failed; described: what already holds SQLite's text (from Validate).
    auto fail = [&](const std::string& what, int code, bool described = false) {
        reason = described ? what : what + ": " + Describe(m_db, code);
        m_openCode = code;
        Close();
        return existed && IsCorruption(code) ? OpenResult::Unusable : OpenResult::Unavailable;
    };
    if (rc != SQLITE_OK) return fail("cannot open", rc);
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    Harden(m_db);
    // Until the file is accepted, closing must not fold its log into it or delete the log:
    // a refused file goes aside together with its -wal exactly as found.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Everything up to acceptance only reads: a file that is refused is moved aside exactly as
    // it was found, and a stranger's database is never switched to our journal mode.
    bool fresh = false;
    int code = SQLITE_OK;
    if (Validate(m_db, fresh, reason, code) != ValidateResult::Ok) {
        if (code != SQLITE_OK) return fail(reason, code, true);
        Close();
        return OpenResult::Unusable;
    }

    std::string mode = QueryTextWaiting(m_db, "PRAGMA journal_mode=WAL", rc, kBusyWaitMs);
    if (rc != SQLITE_OK) return fail("cannot switch it to a write-ahead log", rc);
    if (mode != "wal") Log::Warning("Prefs: " + path + " cannot use a write-ahead log; using journal mode " + mode);
    if ((rc = Exec(m_db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("cannot set synchronous", rc);

    if (fresh) {
        // A new (or empty) database: lay it out in one transaction. Several instances started
        // together all find it empty; the first to take the write lock lays it out, and the
        // others, finding the table once they hold the lock, check it like any existing file.
        QueryTextWaiting(m_db, "BEGIN IMMEDIATE", rc, kBusyWaitMs);
        if (rc != SQLITE_OK) return fail("cannot lay out the new file", rc);
        std::string objects = QueryText(m_db, "SELECT count(*) FROM sqlite_master", rc);
        if (rc == SQLITE_OK && objects == "0") {
            std::string setup = std::string(kCreateTable) + "; PRAGMA application_id=" +
                                std::to_string(kApplicationId) + "; PRAGMA user_version=" +
                                std::to_string(kSchemaVersion) + "; COMMIT;";
            rc = Exec(m_db, setup.c_str());
        } else if (rc == SQLITE_OK) {
            Exec(m_db, "ROLLBACK");
            if (Validate(m_db, fresh, reason, code) != ValidateResult::Ok || fresh) {
                if (code != SQLITE_OK) return fail(reason, code, true);
                Close();
                return OpenResult::Unusable;
            }
        }
        if (rc != SQLITE_OK) {
            Exec(m_db, "ROLLBACK");
            return fail("cannot create the table", rc);
        }
    }
    if (!PrepareStatements(reason)) {
        Close();
        return OpenResult::Unavailable;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    m_path = path;
    return OpenResult::Ok;
}

bool Prefs::OpenMemory() {
    Close();
    std::string reason;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) == SQLITE_OK &&
        Exec(m_db, kCreateTable) == SQLITE_OK && PrepareStatements(reason))
        return true;
    Log::Error("Prefs: even an in-memory store failed (" + reason + "); preferences are disabled");
    Close();
    return false;
}

bool Prefs::OpenCopyInMemory(const std::string& path, std::string& reason, bool& missedLog) {
    Close();
    m_db = OpenSnapshot(path, reason, missedLog);
    if (!m_db) return false;
    bool fresh = false;
    int code = SQLITE_OK;
    if (Validate(m_db, fresh, reason, code) != ValidateResult::Ok) {
        Close();
        return false;
    }
    if ((fresh && Exec(m_db, kCreateTable) != SQLITE_OK) || !PrepareStatements(reason)) {
        if (reason.empty()) reason = "cannot lay it out in memory";
        Close();
        return false;
    }
    return true;
}

void Prefs::FallBackToMemory(const std::string& reason) {
    const std::string path = m_path;
    sqlite3* memory = nullptr;
    bool copied = false;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
        // A writer elsewhere does not stop readers of a write-ahead log: the copy is what the
        // file held when its last commit ended.
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", m_db, "main");
        if (backup) {
            int rc = sqlite3_backup_step(backup, -1);
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
        }
    }
    Close();
    std::string prepareReason;
    if (copied) {
        m_db = memory;
        sqlite3_extended_result_codes(m_db, 1);
        copied = PrepareStatements(prepareReason);
        if (!copied) Close();
    } else {
        sqlite3_close_v2(memory);
    }
    m_saveProblem = "another program holds the save file";
    if (copied) {
        Log::Error("Prefs: " + path + " " + reason +
                   "; the game goes on without saving: preferences are kept in memory from now on, and changes "
                   "will be lost at exit");
    } else {
        Log::Error("Prefs: " + path + " " + reason +
                   "; its preferences could not be copied either, so the game goes on with empty preferences in "
                   "memory and will not save");
        OpenMemory();
    }
}

void Prefs::Begin() {
    if (m_depth++ > 0) return;
    m_groupFailed = false;
    if (!m_db) {
        m_groupFailed = true;
        return;
    }
    int rc = Exec(m_db, "BEGIN IMMEDIATE");
    if ((rc & 0xff) == SQLITE_BUSY && IsPersistent()) {
        FallBackToMemory("stayed locked by another program for " + std::to_string(kBusyWaitMs / 1000) + " s");
        rc = m_db ? Exec(m_db, "BEGIN IMMEDIATE") : SQLITE_MISUSE;
    }
    if (rc != SQLITE_OK) {
        Log::Error("Prefs: cannot start writing: " + Describe(m_db, rc));
        NoteFailedSave(rc);
        m_groupFailed = true;
    }
}

bool Prefs::End() {
    if (--m_depth > 0) return !m_groupFailed;
    if (!m_db) return false;
    if (m_groupFailed) {
        if (!sqlite3_get_autocommit(m_db)) {
            Exec(m_db, "ROLLBACK");
            Log::Error("Prefs: a write of a group failed; none of the group was kept");
        }
        return false;
    }
    if (m_writeHook) m_writeHook();
    int rc = Exec(m_db, "COMMIT");
    if (rc != SQLITE_OK) {
        Log::Error("Prefs: saving failed, nothing of the last change was kept: " + Describe(m_db, rc));
        if (!sqlite3_get_autocommit(m_db)) Exec(m_db, "ROLLBACK");
        NoteFailedSave(rc);
        return false;
    }
    // Saving works (again): a full disk that has room now is no longer worth a word.
    if (IsPersistent() && m_lastSaveFailed) {
        m_saveProblem.clear();
        m_lastSaveFailed = false;
    }
    return true;
}

Prefs::Transaction::Transaction(Prefs& prefs) : m_prefs(prefs), m_lock(prefs.m_mutex) { m_prefs.Begin(); }

bool Prefs::Transaction::Commit() {
    if (!m_open) return m_kept;
    m_open = false;
    m_kept = m_prefs.End();
    m_lock.unlock();
    return m_kept;
}

void Prefs::NoteFailedSave(int rc) {
    // A store that already runs without saving keeps the reason it gave at the start.
    if (!IsPersistent()) return;
    m_saveProblem = PlayerReason(rc);
    m_lastSaveFailed = true;
}

std::string Prefs::SaveProblem() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_saveProblem;
}

void Prefs::SetWriteHook(std::function<void()> hook) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_writeHook = std::move(hook);
}

bool Prefs::ReadOnly(const std::string& path, std::vector<Entry>& entries, std::string& error) {
    entries.clear();
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        error = path + " does not exist";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = path + (fs::is_directory(status) ? " is a folder" : " is not a regular file");
        return false;
    }
    // Never opened in place: SQLite reading a log would write the -shm beside it.
    std::string reason;
    bool missedLog = false;
    sqlite3* db = OpenSnapshot(path, reason, missedLog);
    if (!db) {
        error = path + ": " + reason;
        return false;
    }
    if (missedLog)
        Log::Warning("Prefs: " + path + " has changes in its -wal log that could not be copied to be read; listing the file alone");
    bool fresh = false;
    int code = SQLITE_OK;
    ValidateResult verdict = Validate(db, fresh, reason, code);
    if (verdict != ValidateResult::Ok) {
        error = path + " is not a usable preference store (" + reason + ")";
        sqlite3_close_v2(db);
        return false;
    }
    bool ok = true;
    if (!fresh) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs ORDER BY key", -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Entry entry;
            entry.key = ColumnBytes(stmt, 0);
            int32_t bits = static_cast<int32_t>(sqlite3_column_int64(stmt, 2));
            switch (sqlite3_column_int(stmt, 1)) {
            case kTypeInt: entry.value = bits; break;
            case kTypeFloat: entry.value = std::bit_cast<float>(bits); break;
            default: entry.value = ColumnBytes(stmt, 2); break;
            }
            entries.push_back(std::move(entry));
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) {
            error = path + ": listing the entries failed: " + Describe(db, rc);
            entries.clear();
            ok = false;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return ok;
}

bool Prefs::PrepareStatements(std::string& reason) {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const statements[] = {
        {&m_get, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&m_set, "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&m_deleteAll, "DELETE FROM prefs"},
        {&m_all, "SELECT key, type, value FROM prefs ORDER BY key"},
    };
    for (const auto& s : statements) {
        int rc = sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) {
            reason = "cannot prepare queries: " + Describe(m_db, rc);
            return false;
        }
    }
    return true;
}

int Prefs::LookUp(const std::string& key) {
    sqlite3_bind_blob(m_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(m_get);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Log::Error("Prefs: reading '" + key + "' failed: " + Describe(m_db, rc));
    return rc;
}

bool Prefs::HasKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_get) return false;
    ResetOnExit reset{m_get};
    return LookUp(key) == SQLITE_ROW;
}

std::optional<PrefType> Prefs::TypeOf(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_get) return std::nullopt;
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW) return std::nullopt;
    switch (sqlite3_column_int(m_get, 0)) {
    case kTypeInt: return PrefType::Int;
    case kTypeFloat: return PrefType::Float;
    case kTypeString: return PrefType::String;
    default: return std::nullopt;
    }
}

int32_t Prefs::GetInt(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_get) return 0;
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeInt) return 0;
    return static_cast<int32_t>(sqlite3_column_int64(m_get, 1));
}

float Prefs::GetFloat(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_get) return 0.0f;
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeFloat) return 0.0f;
    return std::bit_cast<float>(static_cast<int32_t>(sqlite3_column_int64(m_get, 1)));
}

std::string Prefs::GetString(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_get) return {};
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeString) return {};
    return ColumnBytes(m_get, 1);
}

bool Prefs::Write(sqlite3_stmt* Prefs::*statement, const std::function<void(sqlite3_stmt*)>& bind, const char* what,
                  const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A single write is a group of one; inside a Transaction it joins the open group. The
    // statement is fetched after Begin, which may have moved the store into memory.
    Begin();
    bool ok = false;
    if (!m_groupFailed && this->*statement) {
        sqlite3_stmt* stmt = this->*statement;
        ResetOnExit reset{stmt};
        bind(stmt);
        if (m_writeHook) m_writeHook();
        int rc = sqlite3_step(stmt);
        ok = rc == SQLITE_DONE;
        if (!ok) {
            Log::Error(std::string("Prefs: ") + what + (key.empty() ? "" : " '" + key + "'") +
                       " failed: " + Describe(m_db, rc));
            NoteFailedSave(rc);
            m_groupFailed = true;
        }
    } else {
        m_groupFailed = true;
    }
    return End() && ok;
}

bool Prefs::SetInt(const std::string& key, int32_t value) {
    return Write(&Prefs::m_set, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_blob(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kTypeInt);
        sqlite3_bind_int(stmt, 3, value);
    }, "writing", key);
}

bool Prefs::SetFloat(const std::string& key, float value) {
    return Write(&Prefs::m_set, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_blob(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kTypeFloat);
        sqlite3_bind_int(stmt, 3, std::bit_cast<int32_t>(value));
    }, "writing", key);
}

bool Prefs::SetString(const std::string& key, const std::string& value) {
    return Write(&Prefs::m_set, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_blob(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kTypeString);
        sqlite3_bind_blob(stmt, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }, "writing", key);
}

bool Prefs::DeleteAll() {
    return Write(&Prefs::m_deleteAll, [](sqlite3_stmt*) {}, "deleting everything", {});
}

std::vector<Prefs::Entry> Prefs::All() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<Entry> entries;
    if (!m_all) return entries;
    ResetOnExit reset{m_all};
    int rc;
    while ((rc = sqlite3_step(m_all)) == SQLITE_ROW) {
        Entry entry;
        entry.key = ColumnBytes(m_all, 0);
        int32_t bits = static_cast<int32_t>(sqlite3_column_int64(m_all, 2));
        switch (sqlite3_column_int(m_all, 1)) {
        case kTypeInt: entry.value = bits; break;
        case kTypeFloat: entry.value = std::bit_cast<float>(bits); break;
        case kTypeString: entry.value = ColumnBytes(m_all, 2); break;
        default: continue; // not written by this store; Get* ignores it too
        }
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) Log::Error("Prefs: listing the entries failed: " + Describe(m_db, rc));
    return entries;
}

} // namespace dr
