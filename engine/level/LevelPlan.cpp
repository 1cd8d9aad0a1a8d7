#include "engine/level/LevelPlan.h"

#include "engine/core/Log.h"
#include "engine/core/TextFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

namespace dr {

namespace {

// Largest grid we accept in either direction; far beyond any building, small enough that a
// broken file cannot ask for gigabytes.

// Thrown inside the parser only; ParseLevelPlan turns it into the error message.
struct PlanError {
    int line = 0;   // 0: the whole plan
    int column = 0; // 0: the whole line
    std::string what;
};

[[noreturn]] void Fail(int line, int column, std::string what) {
    throw PlanError{line, column, std::move(what)};
}

struct Token {
    std::string_view text;
    int column = 0; // 1-based
};

// Splits on spaces and tabs; `base` is the 0-based offset of `text` in its line.
std::vector<Token> Tokenize(std::string_view text, size_t base) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) tokens.push_back({text.substr(start, i - start), static_cast<int>(base + start + 1)});
    }
    return tokens;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string CharName(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    if (c == '\t') return "a tab";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02x", u);
    return buf;
}

std::string FormatNumber(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

float ParseFloat(const Token& token, int line, std::string_view what) {
    float value = 0.f;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    if (!token.text.empty() && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        Fail(line, token.column, std::string(what) + " must be a number, not " + Quote(token.text));
    return value;
}

int ParseInt(const Token& token, int line, std::string_view what) {
    int value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        Fail(line, token.column, std::string(what) + " must be a whole number, not " + Quote(token.text));
    return value;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

void CheckName(const Token& token, int line) {
    if (!std::all_of(token.text.begin(), token.text.end(), IsNameChar))
        Fail(line, token.column,
             "name " + Quote(token.text) + " may hold only letters, digits, '_', '-' and '.'");
}

bool IsDoorKey(char c) { return c >= 'A' && c <= 'Z'; }
bool IsMarkerKey(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

enum class Side { North, East, South, West };
constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};

const char* SideName(Side s) {
    switch (s) {
    case Side::North: return "north";
    case Side::East: return "east";
    case Side::South: return "south";
    case Side::West: return "west";
    }
    return "?";
}
// Grid step toward a side: north is the previous row.
int SideDc(Side s) { return s == Side::East ? 1 : s == Side::West ? -1 : 0; }
int SideDr(Side s) { return s == Side::South ? 1 : s == Side::North ? -1 : 0; }
Vec3 SideDir(Side s) {
    return Vec3(static_cast<float>(SideDc(s)), 0.f, static_cast<float>(-SideDr(s)));
}
float SideYaw(Side s) {
    switch (s) {
    case Side::North: return 0.f;
    case Side::East: return 90.f;
    case Side::South: return 180.f;
    case Side::West: return 270.f;
    }
    return 0.f;
}
Side Opposite(Side s) {
    switch (s) {
    case Side::North: return Side::South;
    case Side::East: return Side::West;
    case Side::South: return Side::North;
    case Side::West: return Side::East;
    }
    return s;
}
std::optional<Side> SideFromName(std::string_view s) {
    for (Side side : kSides)
        if (s == SideName(side)) return side;
    return std::nullopt;
}

float NormalizeYaw(float yaw) {
    float y = std::fmod(yaw, 360.f);
    if (y < 0.f) y += 360.f;
    if (y >= 360.f) y = 0.f;
    return y;
}

struct DoorDef {
    char key = 0;
    std::string name;
    int line = 0;
    std::optional<float> width, height;
};
struct MarkDef {
    char key = 0;
    std::string name;
    int line = 0;
    float height = 0.f;
    std::optional<float> yaw;
    std::optional<Side> wall;
    int heightColumn = 0;
};
struct RectDef {
    std::string name;
    int line = 0;
    int column = 0; // of the first coordinate
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    std::optional<float> height;
    int heightColumn = 0;
};
struct GridRow {
    std::string text;
    int line = 0;
};

// ---- geometry helpers ------------------------------------------------------------------------

Vec2 WorldUv(const Vec3& p, const Vec3& n) {
    if (std::abs(n.y) > 0.5f) return {p.x, p.z};
    // Horizontal coordinate that runs to the right of someone looking at the wall.
    if (std::abs(n.z) > 0.5f) return {n.z < 0.f ? p.x : -p.x, p.y};
    return {n.x > 0.f ? p.z : -p.z, p.y};
}

// A rectangle from `origin` spanned by u and v, facing `normal`; winding fixed to the normal.
void AddQuad(LevelMesh& mesh, const Vec3& origin, Vec3 u, Vec3 v, const Vec3& normal) {
    if (glm::dot(glm::cross(u, v), normal) < 0.f) std::swap(u, v);
    if (glm::length(glm::cross(u, v)) <= 1e-8f) return; // degenerate: nothing to see
    auto base = static_cast<uint32_t>(mesh.positions.size());
    const Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
    for (const Vec3& c : corners) {
        mesh.positions.push_back(c);
        mesh.normals.push_back(normal);
        mesh.uvs.push_back(WorldUv(c, normal));
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

void AppendSoup(TriangleSoup& soup, const LevelMesh& mesh) {
    auto base = static_cast<uint32_t>(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), mesh.positions.begin(), mesh.positions.end());
    for (uint32_t i : mesh.indices) soup.indices.push_back(base + i);
}

// ---- the parser ------------------------------------------------------------------------------

class PlanParser {
public:
    PlanParser(std::string_view text, LevelPlan& plan) : m_text(text), m_plan(plan) {}

    void Run() {
        ReadSections();
        BuildGrid();
        CheckClosed();
        PlaceDoors();
        PlaceMarkers();
        PlaceRects();
        if (!m_plan.FindMarker("player_start")) Fail(0, 0, "no marker named player_start");
        BuildMeshes();
    }

private:
    enum class Section { Settings, Grid, Legend };

    void ReadSections() {
        Section section = Section::Settings;
        int lineNo = 0;
        size_t pos = 0;
        bool sawGrid = false;
        while (pos <= m_text.size()) {
            size_t end = m_text.find('\n', pos);
            if (end == std::string_view::npos) end = m_text.size();
            std::string_view raw = m_text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            if (raw.find('\0') != std::string_view::npos) Fail(lineNo, static_cast<int>(raw.find('\0')) + 1, "NUL byte in the plan");
            std::string_view content = raw.substr(0, raw.find(';'));
            std::string_view trimmed = Trim(content);

            if (trimmed == "grid:") {
                if (sawGrid) Fail(lineNo, 1, "a second 'grid:' section");
                if (section == Section::Legend) Fail(lineNo, 1, "'grid:' must come before 'legend:'");
                CheckSettings(); // legend values are checked against them
                section = Section::Grid;
                sawGrid = true;
                m_gridLine = lineNo;
                continue;
            }
            if (trimmed == "legend:") {
                if (section == Section::Legend) Fail(lineNo, 1, "a second 'legend:' section");
                if (!sawGrid) Fail(lineNo, 1, "'legend:' must follow the 'grid:' section");
                section = Section::Legend;
                continue;
            }
            if (trimmed.empty()) continue;
            switch (section) {
            case Section::Settings: ReadSetting(content, lineNo); break;
            case Section::Grid: {
                while (!content.empty() && content.back() == ' ') content.remove_suffix(1);
                m_rows.push_back({std::string(content), lineNo});
                break;
            }
            case Section::Legend: ReadLegend(content, lineNo); break;
            }
        }
        if (!sawGrid) Fail(0, 0, "no 'grid:' section");
        if (m_rows.empty()) Fail(m_gridLine, 0, "the grid has no rows");
    }

    void ReadSetting(std::string_view content, int line) {
        size_t colon = content.find(':');
        if (colon == std::string_view::npos)
            Fail(line, 1, "expected a 'key: value' setting or 'grid:'");
        std::vector<Token> keyTokens = Tokenize(content.substr(0, colon), 0);
        std::vector<Token> values = Tokenize(content.substr(colon + 1), colon + 1);
        if (keyTokens.size() != 1) Fail(line, 1, "expected a 'key: value' setting or 'grid:'");
        const Token& key = keyTokens[0];
        std::string k(key.text);
        if (m_settingLines.count(k))
            Fail(line, key.column, "setting " + Quote(k) + " is already set on line " + std::to_string(m_settingLines[k]));
        m_settingLines[k] = line;
        if (k == "name") {
            std::string_view value = Trim(content.substr(colon + 1));
            if (value.empty()) Fail(line, static_cast<int>(colon) + 2, "the name is empty");
            m_plan.name = std::string(value);
            return;
        }
        float* target = nullptr;
        if (k == "cell") target = &m_plan.cellSize;
        else if (k == "floor") target = &m_plan.floorY;
        else if (k == "ceiling") target = &m_plan.ceilingHeight;
        else if (k == "crawl_ceiling") target = &m_plan.crawlCeilingHeight;
        else if (k == "door_height") target = &m_plan.doorHeight;
        else
            Fail(line, key.column,
                 "unknown setting " + Quote(k) + " (expected name, cell, floor, ceiling, crawl_ceiling or door_height)");
        if (values.size() != 1) Fail(line, static_cast<int>(colon) + 2, "setting " + Quote(k) + " takes one number");
        *target = ParseFloat(values[0], line, k);
        m_settingColumns[k] = values[0].column;
    }

    void CheckSettings() {
        auto where = [&](const char* key) {
            auto it = m_settingLines.find(key);
            return it == m_settingLines.end() ? std::pair{0, 0} : std::pair{it->second, m_settingColumns[key]};
        };
        auto check = [&](bool ok, const char* key, const std::string& what) {
            if (!ok) {
                auto [line, column] = where(key);
                Fail(line, column, what);
            }
        };
        const LevelPlan& p = m_plan;
        check(p.cellSize >= 0.5f && p.cellSize <= 10.f, "cell", "cell must be in [0.5, 10] scene units");
        check(std::abs(p.floorY) <= 10000.f, "floor", "floor must be within 10000 units of 0");
        check(p.ceilingHeight >= 1.f && p.ceilingHeight <= 100.f, "ceiling", "ceiling must be in [1, 100] units above the floor");
        check(p.crawlCeilingHeight >= 0.5f && p.crawlCeilingHeight < p.ceilingHeight, "crawl_ceiling",
              "crawl_ceiling must be at least 0.5 and below the ceiling (" + FormatNumber(p.ceilingHeight) + ")");
        check(p.doorHeight > 0.f && p.doorHeight <= p.ceilingHeight, "door_height",
              "door_height must be above 0 and at most the ceiling (" + FormatNumber(p.ceilingHeight) + ")");
    }

    void ReadLegend(std::string_view content, int line) {
        size_t colon = content.find(':');
        if (colon == std::string_view::npos)
            Fail(line, 1, "expected '<door|mark|room|trigger> <key>: ...'");
        std::vector<Token> head = Tokenize(content.substr(0, colon), 0);
        std::vector<Token> values = Tokenize(content.substr(colon + 1), colon + 1);
        if (head.empty()) Fail(line, 1, "expected '<door|mark|room|trigger> <key>: ...'");
        std::string_view kind = head[0].text;
        if (kind != "door" && kind != "mark" && kind != "room" && kind != "trigger")
            Fail(line, head[0].column, "unknown legend entry " + Quote(kind) + " (expected door, mark, room or trigger)");
        if (head.size() != 2) Fail(line, head[0].column, "expected '" + std::string(kind) + " <key>: ...'");
        const Token& key = head[1];
        int valuesColumn = static_cast<int>(colon) + 2;

        if (kind == "door" || kind == "mark") {
            bool door = kind == "door";
            if (key.text.size() != 1 || (door ? !IsDoorKey(key.text[0]) : !IsMarkerKey(key.text[0])))
                Fail(line, key.column,
                     door ? "a door key is one capital letter A-Z, not " + Quote(key.text)
                          : "a marker key is one lower-case letter a-z or digit 0-9, not " + Quote(key.text));
            char c = key.text[0];
            if (auto it = m_keyLines.find(c); it != m_keyLines.end())
                Fail(line, key.column, std::string(kind) + " " + CharName(c) + " is already defined on line " + std::to_string(it->second));
            m_keyLines[c] = line;
            if (values.empty()) Fail(line, valuesColumn, std::string(kind) + " " + CharName(c) + " needs a name");
            CheckName(values[0], line);
            ClaimName(values[0], line);
            if (door) ReadDoor(c, values, line);
            else ReadMark(c, values, line);
            return;
        }

        CheckName(key, line);
        ClaimName(key, line);
        RectDef rect;
        rect.name = std::string(key.text);
        rect.line = line;
        if (values.size() < 4)
            Fail(line, valuesColumn, std::string(kind) + " " + Quote(key.text) + " needs four cell coordinates: col0 row0 col1 row1");
        rect.column = values[0].column;
        rect.c0 = ParseInt(values[0], line, "col0");
        rect.r0 = ParseInt(values[1], line, "row0");
        rect.c1 = ParseInt(values[2], line, "col1");
        rect.r1 = ParseInt(values[3], line, "row1");
        bool trigger = kind == "trigger";
        auto applyRect = [&](const Token&, const Token& value) {
            rect.height = ParseFloat(value, line, "height");
            rect.heightColumn = value.column;
        };
        if (trigger) ForOptions(values, 4, line, "trigger", {"height"}, applyRect);
        else ForOptions(values, 4, line, "room", {}, applyRect);
        (trigger ? m_triggerDefs : m_roomDefs).push_back(rect);
    }

    // Walks "option value" pairs from index `first`; `known` lists the option words `apply` takes.
    template <class Apply>
    void ForOptions(const std::vector<Token>& values, size_t first, int line, const char* owner,
                    std::initializer_list<std::string_view> known, Apply apply) {
        std::vector<std::string_view> seen;
        for (size_t i = first; i < values.size(); i += 2) {
            const Token& opt = values[i];
            if (std::find(known.begin(), known.end(), opt.text) == known.end()) {
                std::string msg = "unknown " + std::string(owner) + " option " + Quote(opt.text);
                if (known.size() == 0) msg += " (it takes none)";
                else {
                    msg += " (expected";
                    for (std::string_view k : known) msg += " " + std::string(k);
                    msg += ")";
                }
                Fail(line, opt.column, msg);
            }
            if (i + 1 >= values.size()) Fail(line, opt.column, "option " + Quote(opt.text) + " needs a value");
            if (std::find(seen.begin(), seen.end(), opt.text) != seen.end())
                Fail(line, opt.column, "option " + Quote(opt.text) + " is given twice");
            seen.push_back(opt.text);
            apply(opt, values[i + 1]);
        }
    }

    void ReadDoor(char c, const std::vector<Token>& values, int line) {
        DoorDef def;
        def.key = c;
        def.name = std::string(values[0].text);
        def.line = line;
        ForOptions(values, 1, line, "door", {"width", "height"}, [&](const Token& opt, const Token& value) {
            if (opt.text == "width") {
                float w = ParseFloat(value, line, "width");
                if (!(w > 0.f && w <= m_plan.cellSize))
                    Fail(line, value.column, "door width must be above 0 and at most the cell size (" + FormatNumber(m_plan.cellSize) + ")");
                def.width = w;
            } else {
                float h = ParseFloat(value, line, "height");
                if (!(h > 0.f && h <= m_plan.ceilingHeight))
                    Fail(line, value.column, "door height must be above 0 and at most the ceiling (" + FormatNumber(m_plan.ceilingHeight) + ")");
                def.height = h;
            }
        });
        m_doorDefs.push_back(def);
    }

    void ReadMark(char c, const std::vector<Token>& values, int line) {
        MarkDef def;
        def.key = c;
        def.name = std::string(values[0].text);
        def.line = line;
        ForOptions(values, 1, line, "mark", {"height", "facing", "wall"}, [&](const Token& opt, const Token& value) {
            if (opt.text == "height") {
                def.height = ParseFloat(value, line, "height");
                def.heightColumn = value.column;
                if (def.height < 0.f) Fail(line, value.column, "marker height must not be below 0");
            } else if (opt.text == "facing") {
                if (auto side = SideFromName(value.text)) def.yaw = SideYaw(*side);
                else def.yaw = NormalizeYaw(ParseFloat(value, line, "facing (degrees or north/east/south/west)"));
            } else {
                def.wall = SideFromName(value.text);
                if (!def.wall) Fail(line, value.column, "wall must be north, east, south or west, not " + Quote(value.text));
            }
        });
        m_markDefs.push_back(def);
    }

    void ClaimName(const Token& token, int line) {
        std::string n(token.text);
        if (auto it = m_nameLines.find(n); it != m_nameLines.end())
            Fail(line, token.column, "name " + Quote(n) + " is already used on line " + std::to_string(it->second));
        m_nameLines[n] = line;
    }

    // ---- grid ------------------------------------------------------------------------------

    void BuildGrid() {
        size_t width = 0;
        for (const GridRow& r : m_rows) width = std::max(width, r.text.size());
        if (width > static_cast<size_t>(kMaxPlanCells) || m_rows.size() > static_cast<size_t>(kMaxPlanCells))
            Fail(m_gridLine, 0, "the grid is " + std::to_string(width) + " columns by " + std::to_string(m_rows.size()) +
                                    " rows; a plan has at most " + std::to_string(kMaxPlanCells) + " of each");
        m_plan.columns = static_cast<int>(width);
        m_plan.rows = static_cast<int>(m_rows.size());
        m_plan.cells.assign(width * m_rows.size(), CellKind::Outside);
        m_keys.assign(width * m_rows.size(), 0);

        std::map<char, const DoorDef*> doors;
        std::map<char, const MarkDef*> marks;
        for (const DoorDef& d : m_doorDefs) doors[d.key] = &d;
        for (const MarkDef& m : m_markDefs) marks[m.key] = &m;

        for (int r = 0; r < m_plan.rows; ++r) {
            const GridRow& row = m_rows[static_cast<size_t>(r)];
            for (int c = 0; c < static_cast<int>(row.text.size()); ++c) {
                char ch = row.text[static_cast<size_t>(c)];
                CellKind kind = CellKind::Outside;
                if (ch == '#') kind = CellKind::Wall;
                else if (ch == '.') kind = CellKind::Floor;
                else if (ch == ',') kind = CellKind::Crawl;
                else if (ch == ' ') kind = CellKind::Outside;
                else if (ch == '\t') Fail(row.line, c + 1, "a tab in the grid; use spaces for cells outside the building");
                else if (IsDoorKey(ch) || IsMarkerKey(ch)) {
                    bool door = IsDoorKey(ch);
                    if (door ? !doors.count(ch) : !marks.count(ch))
                        Fail(row.line, c + 1, std::string(door ? "door " : "marker ") + CharName(ch) + " is not defined in the legend (add '" +
                                                   (door ? "door " : "mark ") + ch + ": <name>')");
                    if (auto it = m_keyCells.find(ch); it != m_keyCells.end()) {
                        const GridRow& first = m_rows[static_cast<size_t>(it->second.second)];
                        Fail(row.line, c + 1, CharName(ch) + " appears twice in the grid (first on line " + std::to_string(first.line) +
                                                  " column " + std::to_string(it->second.first + 1) + ")");
                    }
                    m_keyCells[ch] = {c, r};
                    kind = door ? CellKind::Door : CellKind::Floor;
                    m_keys[Index(c, r)] = ch;
                } else {
                    Fail(row.line, c + 1, "unknown character " + CharName(ch) + " (expected '#', '.', ',', ' ', A-Z, a-z or 0-9)");
                }
                m_plan.cells[Index(c, r)] = kind;
            }
        }
        for (const DoorDef& d : m_doorDefs)
            if (!m_keyCells.count(d.key))
                Fail(d.line, 0, "door " + CharName(d.key) + " (" + d.name + ") is not in the grid");
        for (const MarkDef& m : m_markDefs)
            if (!m_keyCells.count(m.key))
                Fail(m.line, 0, "marker " + CharName(m.key) + " (" + m.name + ") is not in the grid");
    }

    size_t Index(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(m_plan.columns) + static_cast<size_t>(c); }
    int LineOfRow(int r) const { return m_rows[static_cast<size_t>(r)].line; }

    void CheckClosed() {
        for (int r = 0; r < m_plan.rows; ++r)
            for (int c = 0; c < m_plan.columns; ++c) {
                if (!m_plan.IsWalkable(c, r)) continue;
                for (Side s : kSides)
                    if (m_plan.CellAt(c + SideDc(s), r + SideDr(s)) == CellKind::Outside)
                        Fail(LineOfRow(r), c + 1,
                             std::string("the building is open here: a walkable cell has no wall to the ") + SideName(s));
            }
    }

    void PlaceDoors() {
        const float cs = m_plan.cellSize;
        for (int r = 0; r < m_plan.rows; ++r)
            for (int c = 0; c < m_plan.columns; ++c) {
                if (m_plan.CellAt(c, r) != CellKind::Door) continue;
                char key = m_keys[Index(c, r)];
                const DoorDef& def = *std::find_if(m_doorDefs.begin(), m_doorDefs.end(), [&](const DoorDef& d) { return d.key == key; });
                auto wall = [&](int dc, int dr) { return m_plan.CellAt(c + dc, r + dr) == CellKind::Wall; };
                auto open = [&](int dc, int dr) { return m_plan.IsWalkable(c + dc, r + dr); };
                DoorOpening door;
                if (wall(-1, 0) && wall(1, 0) && open(0, -1) && open(0, 1)) door.axis = DoorAxis::Z;
                else if (wall(0, -1) && wall(0, 1) && open(-1, 0) && open(1, 0)) door.axis = DoorAxis::X;
                else
                    Fail(LineOfRow(r), c + 1, "door " + CharName(key) + " (" + def.name +
                                                  ") must stand between two walls, with walkable cells on the other two sides");
                door.name = def.name;
                door.key = key;
                door.column = c;
                door.row = r;
                door.center = m_plan.CellCenter(c, r);
                door.width = def.width.value_or(cs);
                door.height = def.height.value_or(m_plan.doorHeight);
                Vec3 lo = door.center - Vec3(cs * 0.5f, 0.f, cs * 0.5f);
                door.boundsMin = lo;
                door.boundsMax = lo + Vec3(cs, door.height, cs);
                m_plan.doors.push_back(std::move(door));
            }
    }

    void PlaceMarkers() {
        const float cs = m_plan.cellSize;
        for (int r = 0; r < m_plan.rows; ++r)
            for (int c = 0; c < m_plan.columns; ++c) {
                char key = m_keys[Index(c, r)];
                if (!IsMarkerKey(key)) continue;
                const MarkDef& def = *std::find_if(m_markDefs.begin(), m_markDefs.end(), [&](const MarkDef& m) { return m.key == key; });
                if (def.height > m_plan.ceilingHeight)
                    Fail(def.line, def.heightColumn, "marker height " + FormatNumber(def.height) + " is above the ceiling (" +
                                                         FormatNumber(m_plan.ceilingHeight) + ")");
                LevelMarker marker;
                marker.name = def.name;
                marker.key = key;
                marker.column = c;
                marker.row = r;
                marker.position = m_plan.CellCenter(c, r) + Vec3(0.f, def.height, 0.f);
                marker.yaw = def.yaw.value_or(0.f);
                if (def.wall) {
                    Side s = *def.wall;
                    if (m_plan.CellAt(c + SideDc(s), r + SideDr(s)) != CellKind::Wall)
                        Fail(def.line, 0, "marker " + CharName(key) + " (" + def.name + ") is set on the " + SideName(s) +
                                              " wall, but its cell (line " + std::to_string(LineOfRow(r)) + " column " +
                                              std::to_string(c + 1) + ") has no wall to the " + SideName(s));
                    marker.position += SideDir(s) * (cs * 0.5f);
                    if (!def.yaw) marker.yaw = SideYaw(Opposite(s));
                }
                m_plan.markers.push_back(std::move(marker));
            }
    }

    void PlaceRects() {
        const float cs = m_plan.cellSize;
        auto checkRect = [&](const RectDef& d, const char* kind) {
            if (d.c0 < 0 || d.r0 < 0 || d.c1 >= m_plan.columns || d.r1 >= m_plan.rows || d.c0 > d.c1 || d.r0 > d.r1)
                Fail(d.line, d.column, std::string(kind) + " " + Quote(d.name) + ": cells " + std::to_string(d.c0) + " " +
                                           std::to_string(d.r0) + " " + std::to_string(d.c1) + " " + std::to_string(d.r1) +
                                           " are not a rectangle inside the grid (columns 0.." + std::to_string(m_plan.columns - 1) +
                                           ", rows 0.." + std::to_string(m_plan.rows - 1) + ", col0 <= col1, row0 <= row1)");
        };
        auto lowCorner = [&](const RectDef& d) {
            return Vec3(static_cast<float>(d.c0) * cs, m_plan.floorY, static_cast<float>(m_plan.rows - 1 - d.r1) * cs);
        };
        auto highCorner = [&](const RectDef& d, float height) {
            return Vec3(static_cast<float>(d.c1 + 1) * cs, m_plan.floorY + height, static_cast<float>(m_plan.rows - d.r0) * cs);
        };
        for (const RectDef& d : m_roomDefs) {
            checkRect(d, "room");
            bool any = false;
            for (int r = d.r0; r <= d.r1 && !any; ++r)
                for (int c = d.c0; c <= d.c1 && !any; ++c) any = m_plan.IsWalkable(c, r);
            if (!any) Fail(d.line, d.column, "room " + Quote(d.name) + " holds no walkable cell");
            LevelRoom room;
            room.name = d.name;
            room.column0 = d.c0, room.row0 = d.r0, room.column1 = d.c1, room.row1 = d.r1;
            room.boundsMin = lowCorner(d);
            room.boundsMax = highCorner(d, m_plan.ceilingHeight);
            m_plan.rooms.push_back(std::move(room));
        }
        for (const RectDef& d : m_triggerDefs) {
            checkRect(d, "trigger");
            float h = d.height.value_or(m_plan.ceilingHeight);
            if (!(h > 0.f)) Fail(d.line, d.heightColumn, "trigger height must be above 0");
            TriggerBox box;
            box.name = d.name;
            box.column0 = d.c0, box.row0 = d.r0, box.column1 = d.c1, box.row1 = d.r1;
            Vec3 lo = lowCorner(d), hi = highCorner(d, h);
            box.center = (lo + hi) * 0.5f;
            box.halfExtents = (hi - lo) * 0.5f;
            m_plan.triggers.push_back(std::move(box));
        }
    }

    // ---- meshes ----------------------------------------------------------------------------

    // A door narrower than its cell: jambs fill the sides, so its cell is drawn on its own.
    const DoorOpening* JambDoor(int c, int r) const {
        if (m_plan.CellAt(c, r) != CellKind::Door) return nullptr;
        for (const DoorOpening& d : m_plan.doors)
            if (d.column == c && d.row == r) return d.width < m_plan.cellSize - 1e-4f ? &d : nullptr;
        return nullptr;
    }

    // Ceiling height over a walkable cell, above the floor.
    float CeilHeight(int c, int r) const { return m_plan.CeilingAt(c, r) - m_plan.floorY; }

    // Covers cells for which key() gives a value with as few rectangles as the greedy sweep finds.
    template <class Key, class Emit>
    void MergeRects(Key key, Emit emit) const {
        const int cols = m_plan.columns, rows = m_plan.rows;
        std::vector<char> used(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                auto k = key(c, r);
                if (!k || used[Index(c, r)]) continue;
                int c1 = c;
                while (c1 + 1 < cols && !used[Index(c1 + 1, r)] && key(c1 + 1, r) == k) ++c1;
                int r1 = r;
                for (;;) {
                    if (r1 + 1 >= rows) break;
                    bool rowOk = true;
                    for (int x = c; x <= c1 && rowOk; ++x) rowOk = !used[Index(x, r1 + 1)] && key(x, r1 + 1) == k;
                    if (!rowOk) break;
                    ++r1;
                }
                for (int y = r; y <= r1; ++y)
                    for (int x = c; x <= c1; ++x) used[Index(x, y)] = 1;
                emit(c, r, c1, r1, *k);
            }
    }

    void BuildMeshes() {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const float rows = static_cast<float>(m_plan.rows);
        auto rectOrigin = [&](int c0, int r1) { return Vec3(static_cast<float>(c0) * cs, 0.f, (rows - 1.f - static_cast<float>(r1)) * cs); };

        // Floors: one height everywhere; door cells with jambs are drawn with their door.
        MergeRects([&](int c, int r) -> std::optional<float> {
            if (!m_plan.IsWalkable(c, r) || JambDoor(c, r)) return std::nullopt;
            return 0.f;
        }, [&](int c0, int r0, int c1, int r1, float) {
            Vec3 o = rectOrigin(c0, r1) + Vec3(0.f, fy, 0.f);
            AddQuad(m_plan.floor, o, Vec3(static_cast<float>(c1 - c0 + 1) * cs, 0, 0), Vec3(0, 0, static_cast<float>(r1 - r0 + 1) * cs), kUp);
        });
        // Ceilings: merged per height.
        MergeRects([&](int c, int r) -> std::optional<float> {
            if (!m_plan.IsWalkable(c, r) || JambDoor(c, r)) return std::nullopt;
            return CeilHeight(c, r);
        }, [&](int c0, int r0, int c1, int r1, float h) {
            Vec3 o = rectOrigin(c0, r1) + Vec3(0.f, fy + h, 0.f);
            AddQuad(m_plan.ceiling, o, Vec3(static_cast<float>(c1 - c0 + 1) * cs, 0, 0), Vec3(0, 0, static_cast<float>(r1 - r0 + 1) * cs), -kUp);
        });

        BuildWallFaces();
        for (const DoorOpening& d : m_plan.doors)
            if (JambDoor(d.column, d.row)) BuildJambDoor(d);
    }

    // The vertical face on side s of walkable cell (c, r), seen from inside the cell, as a
    // height span above the floor; none when nothing solid is there.
    std::optional<std::pair<float, float>> FaceSpan(int c, int r, Side s) const {
        if (!m_plan.IsWalkable(c, r) || JambDoor(c, r)) return std::nullopt;
        int nc = c + SideDc(s), nr = r + SideDr(s);
        float top = CeilHeight(c, r);
        CellKind n = m_plan.CellAt(nc, nr);
        if (n == CellKind::Wall || n == CellKind::Outside) return std::pair{0.f, top};
        float nTop = CeilHeight(nc, nr);
        if (nTop < top - 1e-5f) return std::pair{nTop, top}; // the step down to a lower ceiling
        return std::nullopt;
    }

    void BuildWallFaces() {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const float rows = static_cast<float>(m_plan.rows);
        // Faces on north/south edges run along a grid row; east/west ones along a column.
        for (Side s : kSides) {
            bool alongRow = s == Side::North || s == Side::South;
            int lines = alongRow ? m_plan.rows : m_plan.columns;
            int length = alongRow ? m_plan.columns : m_plan.rows;
            Vec3 normal = -SideDir(s);
            for (int line = 0; line < lines; ++line) {
                int i = 0;
                while (i < length) {
                    auto cellOf = [&](int k) { return alongRow ? std::pair{k, line} : std::pair{line, k}; };
                    auto [c, r] = cellOf(i);
                    auto span = FaceSpan(c, r, s);
                    if (!span) {
                        ++i;
                        continue;
                    }
                    int j = i;
                    while (j + 1 < length) {
                        auto [c2, r2] = cellOf(j + 1);
                        if (FaceSpan(c2, r2, s) != span) break;
                        ++j;
                    }
                    float bottom = fy + span->first, height = span->second - span->first;
                    if (alongRow) {
                        // Edge z of this row's north or south side; x from cell i to j.
                        float z = (rows - static_cast<float>(line) - (s == Side::North ? 0.f : 1.f)) * cs;
                        AddQuad(m_plan.walls, Vec3(static_cast<float>(i) * cs, bottom, z),
                                Vec3(static_cast<float>(j - i + 1) * cs, 0, 0), Vec3(0, height, 0), normal);
                    } else {
                        float x = (static_cast<float>(line) + (s == Side::East ? 1.f : 0.f)) * cs;
                        // Rows i..j run southward: z from the south edge of row j up.
                        float z0 = (rows - 1.f - static_cast<float>(j)) * cs;
                        AddQuad(m_plan.walls, Vec3(x, bottom, z0), Vec3(0, 0, static_cast<float>(j - i + 1) * cs),
                                Vec3(0, height, 0), normal);
                    }
                    i = j + 1;
                }
            }
        }
    }

    void BuildJambDoor(const DoorOpening& d) {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const bool alongZ = d.axis == DoorAxis::Z;
        const Vec3 acrossDir = alongZ ? kRight : kForward;
        const Vec3 alongDir = alongZ ? kForward : kRight;
        const float acrossCenter = alongZ ? d.center.x : d.center.z;
        const float alongCenter = alongZ ? d.center.z : d.center.x;
        // Local (across, along, y) to world.
        auto P = [&](float a, float l, float y) { return acrossDir * a + alongDir * l + Vec3(0, y, 0); };
        const float a0 = acrossCenter - cs * 0.5f, a1 = acrossCenter + cs * 0.5f;
        const float oa = acrossCenter - d.width * 0.5f, ob = acrossCenter + d.width * 0.5f;
        const float l0 = alongCenter - cs * 0.5f, l1 = alongCenter + cs * 0.5f;
        const float top = fy + d.height;

        AddQuad(m_plan.floor, P(oa, l0, fy), acrossDir * (ob - oa), alongDir * cs, kUp);
        AddQuad(m_plan.ceiling, P(oa, l0, top), acrossDir * (ob - oa), alongDir * cs, -kUp);
        // Inner faces of the jambs, facing the opening.
        AddQuad(m_plan.walls, P(oa, l0, fy), alongDir * cs, Vec3(0, d.height, 0), acrossDir);
        AddQuad(m_plan.walls, P(ob, l0, fy), alongDir * cs, Vec3(0, d.height, 0), -acrossDir);

        for (int sign : {-1, 1}) {
            // The walkable neighbour on this side of the passage.
            int nc = d.column, nr = d.row;
            if (alongZ) nr -= sign; // +Z is the previous row
            else nc += sign;
            float neighbourTop = CeilHeight(nc, nr);
            float edge = sign > 0 ? l1 : l0;
            Vec3 outward = alongDir * static_cast<float>(sign);
            float jambTop = std::min(d.height, neighbourTop);
            AddQuad(m_plan.walls, P(a0, edge, fy), acrossDir * (oa - a0), Vec3(0, jambTop, 0), outward);
            AddQuad(m_plan.walls, P(ob, edge, fy), acrossDir * (a1 - ob), Vec3(0, jambTop, 0), outward);
            if (neighbourTop < d.height - 1e-5f)
                AddQuad(m_plan.walls, P(oa, edge, fy + neighbourTop), acrossDir * (ob - oa),
                        Vec3(0, d.height - neighbourTop, 0), -outward);
        }
    }

    std::string_view m_text;
    LevelPlan& m_plan;
    int m_gridLine = 0;
    std::vector<GridRow> m_rows;
    std::vector<char> m_keys; // per cell: its door or marker character, or 0
    std::map<std::string, int> m_settingLines;
    std::map<std::string, int> m_settingColumns;
    std::map<char, int> m_keyLines;
    std::map<char, std::pair<int, int>> m_keyCells; // (column, row)
    std::map<std::string, int> m_nameLines;
    std::vector<DoorDef> m_doorDefs;
    std::vector<MarkDef> m_markDefs;
    std::vector<RectDef> m_roomDefs;
    std::vector<RectDef> m_triggerDefs;
};

std::string FormatError(const std::string& source, const PlanError& e) {
    std::string msg = source;
    if (e.line > 0) {
        msg += ":" + std::to_string(e.line);
        if (e.column > 0) msg += ":" + std::to_string(e.column);
    }
    return msg + ": " + e.what;
}

bool Refuse(std::string& error, std::string message) {
    error = std::move(message);
    Log::Error("Level: " + error);
    return false;
}

} // namespace

// ---- LevelPlan -----------------------------------------------------------------------------

bool TriggerBox::Contains(const Vec3& p) const {
    Vec3 d = glm::abs(p - center);
    return d.x <= halfExtents.x && d.y <= halfExtents.y && d.z <= halfExtents.z;
}

CellKind LevelPlan::CellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return CellKind::Outside;
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

bool LevelPlan::IsWalkable(int column, int row) const {
    CellKind k = CellAt(column, row);
    return k == CellKind::Floor || k == CellKind::Crawl || k == CellKind::Door;
}

float LevelPlan::CeilingAt(int column, int row) const {
    switch (CellAt(column, row)) {
    case CellKind::Floor: return floorY + ceilingHeight;
    case CellKind::Crawl: return floorY + crawlCeilingHeight;
    case CellKind::Door:
        for (const DoorOpening& d : doors)
            if (d.column == column && d.row == row) return floorY + d.height;
        return floorY + doorHeight;
    default: return floorY;
    }
}

Vec3 LevelPlan::CellCenter(int column, int row) const {
    return Vec3((static_cast<float>(column) + 0.5f) * cellSize, floorY,
                (static_cast<float>(rows - row) - 0.5f) * cellSize);
}

bool LevelPlan::CellOf(const Vec3& position, int& column, int& row) const {
    float fc = std::floor(position.x / cellSize);
    float fr = std::floor(static_cast<float>(rows) - position.z / cellSize);
    if (!(fc >= 0.f && fr >= 0.f && fc < static_cast<float>(columns) && fr < static_cast<float>(rows))) return false;
    column = static_cast<int>(fc);
    row = static_cast<int>(fr);
    return true;
}

Vec3 LevelPlan::BoundsMin() const { return Vec3(0.f, floorY, 0.f); }
Vec3 LevelPlan::BoundsMax() const {
    return Vec3(static_cast<float>(columns) * cellSize, floorY + ceilingHeight, static_cast<float>(rows) * cellSize);
}

namespace {
template <class T>
const T* FindByName(const std::vector<T>& items, std::string_view name) {
    for (const T& item : items)
        if (item.name == name) return &item;
    return nullptr;
}
} // namespace

const DoorOpening* LevelPlan::FindDoor(std::string_view n) const { return FindByName(doors, n); }
const LevelMarker* LevelPlan::FindMarker(std::string_view n) const { return FindByName(markers, n); }
const TriggerBox* LevelPlan::FindTrigger(std::string_view n) const { return FindByName(triggers, n); }
const LevelRoom* LevelPlan::FindRoom(std::string_view n) const { return FindByName(rooms, n); }

std::vector<const LevelMarker*> LevelPlan::NumberedMarkers(std::string_view prefix) const {
    std::vector<std::pair<long, const LevelMarker*>> found;
    for (const LevelMarker& m : markers) {
        std::string_view n = m.name;
        if (n.size() <= prefix.size() || n.substr(0, prefix.size()) != prefix) continue;
        std::string_view digits = n.substr(prefix.size());
        long number = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec == std::errc() && ptr == digits.data() + digits.size()) found.push_back({number, &m});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const LevelMarker*> result;
    for (const auto& f : found) result.push_back(f.second);
    return result;
}

TriangleSoup LevelPlan::ColliderSoup() const {
    TriangleSoup soup;
    AppendSoup(soup, floor);
    AppendSoup(soup, walls);
    AppendSoup(soup, ceiling);
    return soup;
}

NavSource LevelPlan::BuildNavSource() const {
    NavSource nav;
    nav.geometry = ColliderSoup();
    nav.walkable.assign(nav.geometry.TriangleCount(), 0);
    std::fill(nav.walkable.begin(), nav.walkable.begin() + static_cast<std::ptrdiff_t>(floor.TriangleCount()), uint8_t{1});
    nav.doors = doors;
    return nav;
}

// ---- loading -------------------------------------------------------------------------------

namespace {
bool ParseQuietly(std::string_view text, const std::string& sourceName, LevelPlan& out, std::string& error) {
    LevelPlan plan;
    plan.source = sourceName;
    try {
        PlanParser(text, plan).Run();
    } catch (const PlanError& e) {
        error = FormatError(sourceName, e);
        return false;
    } catch (const std::exception& e) {
        error = sourceName + ": could not be read (" + e.what() + ")";
        return false;
    }
    out = std::move(plan);
    return true;
}
} // namespace

bool ParseLevelPlan(std::string_view text, const std::string& sourceName, LevelPlan& out, std::string& error) {
    if (!ParseQuietly(text, sourceName, out, error)) return Refuse(error, error);
    return true;
}

bool ReadLevelPlan(const std::string& path, const std::string& sourceName, LevelPlan& out, std::string& error) {
    std::string text, why;
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, why)) {
        if (why == "does not exist") error = sourceName + ": cannot open the level plan";
        else if (why == "is a folder, not a file") error = sourceName + ": is a folder, not a level plan";
        else error = sourceName + ": cannot read the level plan: it " + why;
        return false;
    }
    return ParseQuietly(text, sourceName, out, error);
}

bool LoadLevelPlan(const std::string& path, LevelPlan& out, std::string& error) {
    if (!ReadLevelPlan(path, path, out, error)) return Refuse(error, error);
    return true;
}

} // namespace dr
