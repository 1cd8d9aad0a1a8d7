#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace dr {
namespace {

// Written to the database header so that a stranger's SQLite file is never taken for ours.
constexpr int32_t kApplicationId = 0x44526b50; // "DRkP"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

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

std::string Describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* message = sqlite3_errmsg(db);
        if (message && text != message) text += std::string(": ") + message;
    }
    return text;
}

// Codes that say the file itself is bad (or unreadable), as opposed to the system being
// momentarily unable to use it (locked by another process, disk full, read-only).
bool IsFileFault(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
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

std::string Prefs::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && home[0] ? home : ".") / ".local" / "share";
    }
    return (base / "darkroom" / "prefs.db").string();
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
            Log::Error("Prefs: cannot use " + path + " (" + reason +
                       "); keeping preferences in memory only, changes will be lost at exit");
            OpenMemory();
        }
    } catch (const std::exception& e) {
        Close();
        Log::Error(std::string("Prefs: opening failed (") + e.what() + "); keeping preferences in memory only");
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
    auto fail = [&](const std::string& what, int code) {
        reason = what + ": " + Describe(m_db, code);
        Close();
        return existed && IsFileFault(code) ? OpenResult::Unusable : OpenResult::Unavailable;
    };
    if (rc != SQLITE_OK) return fail("cannot open", rc);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // A crafted file must not be able to run anything through triggers or views.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file is accepted, closing must not fold its log into it or delete the log:
    // a refused file goes aside together with its -wal exactly as found.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Everything up to acceptance only reads: a file that is refused is moved aside exactly as
    // it was found, and a stranger's database is never switched to our journal mode.
    std::string check = QueryText(m_db, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return fail("cannot check it", rc);
    if (check != "ok") {
        reason = "quick check failed: " + check;
        Close();
        return OpenResult::Unusable;
    }

    std::string appId = QueryText(m_db, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return fail("cannot read its header", rc);
    std::string objects = QueryText(m_db, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return fail("cannot read its schema", rc);
    const bool fresh = appId == "0" && objects == "0";

    if (!fresh) {
        if (appId != std::to_string(kApplicationId)) {
            reason = "it is not a Darkroom preference file";
            Close();
            return OpenResult::Unusable;
        }
        if (!TableHasExpectedShape(m_db, reason)) {
            Close();
            return OpenResult::Unusable;
        }
        // Rows the store could never have written mean the file was damaged or edited.
        std::string bad = QueryText(m_db,
                                    "SELECT count(*) FROM prefs WHERE typeof(key) <> 'blob' OR NOT ("
                                    "(type IN (0, 1) AND typeof(value) = 'integer' AND "
                                    "value BETWEEN -2147483648 AND 2147483647) OR "
                                    "(type = 2 AND typeof(value) = 'blob'))",
                                    rc);
        if (rc != SQLITE_OK) return fail("cannot read the entries", rc);
        if (bad != "0") {
            reason = bad + " malformed entries";
            Close();
            return OpenResult::Unusable;
        }
    }

    std::string mode = QueryText(m_db, "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK) return fail("cannot switch it to a write-ahead log", rc);
    if (mode != "wal") Log::Warning("Prefs: " + path + " cannot use a write-ahead log; using journal mode " + mode);
    if ((rc = Exec(m_db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("cannot set synchronous", rc);

    if (fresh) {
        // A new (or empty) database: lay it out in one transaction.
        std::string setup = std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; PRAGMA application_id=" +
                            std::to_string(kApplicationId) + "; PRAGMA user_version=" +
                            std::to_string(kSchemaVersion) + "; COMMIT;";
        if ((rc = Exec(m_db, setup.c_str())) != SQLITE_OK) {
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
    std::lock_guard lock(m_mutex);
    if (!m_get) return false;
    ResetOnExit reset{m_get};
    return LookUp(key) == SQLITE_ROW;
}

int32_t Prefs::GetInt(const std::string& key) {
    std::lock_guard lock(m_mutex);
    if (!m_get) return 0;
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeInt) return 0;
    return static_cast<int32_t>(sqlite3_column_int64(m_get, 1));
}

float Prefs::GetFloat(const std::string& key) {
    std::lock_guard lock(m_mutex);
    if (!m_get) return 0.0f;
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeFloat) return 0.0f;
    return std::bit_cast<float>(static_cast<int32_t>(sqlite3_column_int64(m_get, 1)));
}

std::string Prefs::GetString(const std::string& key) {
    std::lock_guard lock(m_mutex);
    if (!m_get) return {};
    ResetOnExit reset{m_get};
    if (LookUp(key) != SQLITE_ROW || sqlite3_column_int(m_get, 0) != kTypeString) return {};
    return ColumnBytes(m_get, 1);
}

bool Prefs::Write(sqlite3_stmt* stmt, const char* what, const std::string& key) {
    // Outside any BEGIN, one statement is one transaction: when step returns, it is committed.
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    Log::Error(std::string("Prefs: ") + what + (key.empty() ? "" : " '" + key + "'") +
               " failed: " + Describe(m_db, rc));
    return false;
}

bool Prefs::SetInt(const std::string& key, int32_t value) {
    std::lock_guard lock(m_mutex);
    if (!m_set) return false;
    ResetOnExit reset{m_set};
    sqlite3_bind_blob(m_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_set, 2, kTypeInt);
    sqlite3_bind_int(m_set, 3, value);
    return Write(m_set, "writing", key);
}

bool Prefs::SetFloat(const std::string& key, float value) {
    std::lock_guard lock(m_mutex);
    if (!m_set) return false;
    ResetOnExit reset{m_set};
    sqlite3_bind_blob(m_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_set, 2, kTypeFloat);
    sqlite3_bind_int(m_set, 3, std::bit_cast<int32_t>(value));
    return Write(m_set, "writing", key);
}

bool Prefs::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    if (!m_set) return false;
    ResetOnExit reset{m_set};
    sqlite3_bind_blob(m_set, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_set, 2, kTypeString);
    sqlite3_bind_blob(m_set, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return Write(m_set, "writing", key);
}

bool Prefs::DeleteAll() {
    std::lock_guard lock(m_mutex);
    if (!m_deleteAll) return false;
    ResetOnExit reset{m_deleteAll};
    return Write(m_deleteAll, "deleting everything", {});
}

std::vector<Prefs::Entry> Prefs::All() {
    std::lock_guard lock(m_mutex);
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
