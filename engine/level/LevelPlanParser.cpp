// Reads the text form of a level plan: settings, the grid and its legend, then places doors,
// markers, rooms and triggers.
#include "engine/level/LevelPlan.h"
#include "engine/level/LevelPlanDetail.h"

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

using namespace level_detail;

namespace {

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
struct PropDef {
    std::string name;
    std::string model;
    int line = 0;
    int modelColumn = 0;
    int cellColumn = 0; // of the column coordinate
    int c = 0, r = 0;
    float dx = 0.f, dz = 0.f, height = 0.f;
    int heightColumn = 0;
    std::optional<float> yaw;
    std::optional<Side> wall;
    int wallColumn = 0;
};
struct GridRow {
    std::string text;
    int line = 0;
};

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
        PlaceProps();
        if (!m_plan.FindMarker("player_start")) Fail(0, 0, "no marker named player_start");
        BuildLevelMeshes(m_plan);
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
            Fail(line, 1, "expected '<door|mark|room|trigger|prop> <key>: ...'");
        std::vector<Token> head = Tokenize(content.substr(0, colon), 0);
        std::vector<Token> values = Tokenize(content.substr(colon + 1), colon + 1);
        if (head.empty()) Fail(line, 1, "expected '<door|mark|room|trigger|prop> <key>: ...'");
        std::string_view kind = head[0].text;
        if (kind != "door" && kind != "mark" && kind != "room" && kind != "trigger" && kind != "prop")
            Fail(line, head[0].column, "unknown legend entry " + Quote(kind) + " (expected door, mark, room, trigger or prop)");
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
        if (kind == "prop") {
            ReadProp(key, values, line, valuesColumn);
            return;
        }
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

    void ReadProp(const Token& key, const std::vector<Token>& values, int line, int valuesColumn) {
        if (m_propDefs.size() >= size_t(kMaxPlanProps))
            Fail(line, key.column, "prop " + Quote(key.text) + " is one too many: a plan holds at most " +
                                       std::to_string(kMaxPlanProps) + " props");
        PropDef def;
        def.name = std::string(key.text);
        def.line = line;
        if (values.size() < 3)
            Fail(line, valuesColumn, "prop " + Quote(key.text) + " needs a model and its cell: <Model> <col> <row>");
        const Token& model = values[0];
        bool modelOk = (model.text[0] >= 'A' && model.text[0] <= 'Z') || (model.text[0] >= 'a' && model.text[0] <= 'z');
        for (char ch : model.text) modelOk = modelOk && (IsNameChar(ch) && ch != '-' && ch != '.');
        if (!modelOk)
            Fail(line, model.column,
                 "prop model " + Quote(model.text) + " must be a model name (letters, digits and '_', starting with a letter), as in models/<Model>.glb");
        def.model = "models/" + std::string(model.text) + ".glb";
        def.modelColumn = model.column;
        def.cellColumn = values[1].column;
        def.c = ParseInt(values[1], line, "col");
        def.r = ParseInt(values[2], line, "row");
        const float half = m_plan.cellSize * 0.5f;
        ForOptions(values, 3, line, "prop", {"dx", "dz", "height", "facing", "wall"}, [&](const Token& opt, const Token& value) {
            if (opt.text == "dx" || opt.text == "dz") {
                float d = ParseFloat(value, line, opt.text);
                if (std::abs(d) > half)
                    Fail(line, value.column, std::string(opt.text) + " must be within half a cell (" + FormatNumber(half) + ") of the cell's centre");
                (opt.text == "dx" ? def.dx : def.dz) = d;
            } else if (opt.text == "height") {
                def.height = ParseFloat(value, line, "height");
                def.heightColumn = value.column;
                if (def.height < 0.f || def.height >= m_plan.ceilingHeight)
                    Fail(line, value.column, "prop height must be at least 0 and below the ceiling (" + FormatNumber(m_plan.ceilingHeight) + ")");
            } else if (opt.text == "facing") {
                if (auto side = SideFromName(value.text)) def.yaw = SideYaw(*side);
                else def.yaw = NormalizeYaw(ParseFloat(value, line, "facing (degrees or north/east/south/west)"));
            } else {
                def.wall = SideFromName(value.text);
                def.wallColumn = value.column;
                if (!def.wall) Fail(line, value.column, "wall must be north, east, south or west, not " + Quote(value.text));
            }
        });
        m_propDefs.push_back(def);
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
                door.centre = m_plan.CellCentre(c, r);
                door.width = def.width.value_or(cs);
                door.height = def.height.value_or(m_plan.doorHeight);
                Vec3 lo = door.centre - Vec3(cs * 0.5f, 0.f, cs * 0.5f);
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
                marker.position = m_plan.CellCentre(c, r) + Vec3(0.f, def.height, 0.f);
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
            box.centre = (lo + hi) * 0.5f;
            box.halfExtents = (hi - lo) * 0.5f;
            m_plan.triggers.push_back(std::move(box));
        }
    }

    void PlaceProps() {
        const float cs = m_plan.cellSize;
        std::map<std::pair<int, int>, std::vector<int>> perCell; // (column, row): the lines of its props
        for (const PropDef& d : m_propDefs) {
            if (d.c < 0 || d.r < 0 || d.c >= m_plan.columns || d.r >= m_plan.rows)
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) +
                                               " is outside the grid (columns 0.." + std::to_string(m_plan.columns - 1) + ", rows 0.." +
                                               std::to_string(m_plan.rows - 1) + ")");
            const CellKind kind = m_plan.CellAt(d.c, d.r);
            if (kind != CellKind::Floor && kind != CellKind::Crawl)
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) + " (line " +
                                               std::to_string(LineOfRow(d.r)) + " column " + std::to_string(d.c + 1) + ") is " +
                                               (kind == CellKind::Door ? "a door opening" : kind == CellKind::Wall ? "a wall" : "outside the building") +
                                               "; a prop stands on a floor cell");
            std::vector<int>& inCell = perCell[{d.c, d.r}];
            if (inCell.size() >= size_t(kMaxPropsPerCell))
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) +
                                               " already holds " + std::to_string(inCell.size()) + " props (lines " +
                                               std::to_string(inCell.front()) + " to " + std::to_string(inCell.back()) +
                                               "); at most " + std::to_string(kMaxPropsPerCell) + " stand in one cell");
            inCell.push_back(d.line);
            const float ceiling = kind == CellKind::Crawl ? m_plan.crawlCeilingHeight : m_plan.ceilingHeight;
            if (d.height >= ceiling)
                Fail(d.line, d.heightColumn, "prop height " + FormatNumber(d.height) + " is not below the crawl ceiling (" + FormatNumber(ceiling) + ")");
            LevelProp prop;
            prop.name = d.name;
            prop.model = d.model;
            prop.column = d.c;
            prop.row = d.r;
            prop.position = m_plan.CellCentre(d.c, d.r) + Vec3(d.dx, d.height, d.dz);
            prop.yaw = d.yaw.value_or(0.f);
            prop.line = d.line;
            prop.modelColumn = d.modelColumn;
            if (d.wall) {
                const Side s = *d.wall;
                if (m_plan.CellAt(d.c + SideDc(s), d.r + SideDr(s)) != CellKind::Wall)
                    Fail(d.line, d.wallColumn, "prop " + Quote(d.name) + " is set against the " + SideName(s) + " wall, but its cell (line " +
                                                   std::to_string(LineOfRow(d.r)) + " column " + std::to_string(d.c + 1) + ") has no wall to the " +
                                                   SideName(s));
                prop.wall = SideDir(s);
                const Vec3 face = m_plan.CellCentre(d.c, d.r) + SideDir(s) * (cs * 0.5f);
                prop.wallPlane = SideDc(s) != 0 ? face.x : face.z;
                if (!d.yaw) prop.yaw = SideYaw(Opposite(s));
            }
            m_plan.props.push_back(std::move(prop));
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
    std::vector<PropDef> m_propDefs;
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
