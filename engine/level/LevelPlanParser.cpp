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
    // The message without its place: FormatError puts the source name, line and column in front,
    // so callers of Fail pass only the text of the fault.
    std::string what;
};

// Throwing is the parser's one way of refusing a plan. Because this never returns, code after a
// failed check can rely on the checked condition: ReadSetting uses its target pointer after the
// unknown-key branch, and PlaceDoors uses the axis after the wall test.
[[noreturn]] void Fail(int line, int column, std::string what) {
    throw PlanError{line, column, std::move(what)};
}

// A word and its place in the line. The text is a view into the plan's text and copies nothing, so
// a token must not outlive that text; the definitions below turn what they keep into strings.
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
        // The column is counted in the whole line, not in the piece being split. In "door K:
        // door_key" the colon is at offset 6, so the values are split with base 7; door_key starts
        // at offset 1 of that piece and gets column 7 + 1 + 1 = 9. A token is never empty, which
        // lets callers read its first character without a test.
        if (i > start) tokens.push_back({text.substr(start, i - start), static_cast<int>(base + start + 1)});
    }
    return tokens;
}

// Strips spaces and tabs from both ends. The carriage return of a CRLF line is not handled here;
// ReadSections removes it before it trims.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Names a character so that it can be read in a message: visible ASCII is quoted, a tab is spelled
// out, and other bytes, such as those of a multi-byte UTF-8 character, are shown in hex. The cast
// to unsigned char matters where char is signed, as bytes from 0x80 up would otherwise be negative
// and print as long hex numbers.
std::string CharName(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    if (c == '\t') return "a tab";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02x", u);
    return buf;
}

// Stream formatting keeps limits short in messages: 3 prints as "3" and 2.2 as "2.2", where
// std::to_string would give six decimals.
std::string FormatNumber(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Reads a whole token as a finite number or refuses the plan at the token's column. from_chars
// does not depend on the locale, so the decimal sign is '.' on every machine; it takes no leading
// '+', which is therefore skipped first.
float ParseFloat(const Token& token, int line, std::string_view what) {
    float value = 0.f;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    if (!token.text.empty() && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The pointer test refuses trailing text such as "2m", which from_chars would read as 2. The
    // isfinite test refuses "inf" and "nan", which it accepts as numbers; the range checks and the
    // geometry later on count on finite values.
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        Fail(line, token.column, std::string(what) + " must be a number, not " + Quote(token.text));
    return value;
}

// Whole numbers for cell coordinates. "1.5" is refused because reading stops at the dot, and a
// value too large for int is refused through the error code. Negative numbers pass here;
// PlaceRects and PlaceProps refuse them when they compare the cells with the grid.
int ParseInt(const Token& token, int line, std::string_view what) {
    int value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        Fail(line, token.column, std::string(what) + " must be a whole number, not " + Quote(token.text));
    return value;
}

// Plain ASCII ranges rather than isalnum, so the result does not depend on the locale and bytes of
// non-ASCII letters are refused. ReadProp uses the same set without '-' and '.' for model names.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

void CheckName(const Token& token, int line) {
    if (!std::all_of(token.text.begin(), token.text.end(), IsNameChar))
        Fail(line, token.column,
             "name " + Quote(token.text) + " may hold only letters, digits, '_', '-' and '.'");
}

// Door keys and marker keys have no character in common. That is why a floor can keep both in one
// keyLines map, one keyCells map and one keys array, and why PlaceMarkers can tell a marker from a
// door by its character alone.
bool IsDoorKey(char c) { return c >= 'A' && c <= 'Z'; }
bool IsMarkerKey(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Brings a yaw into [0, 360): 450 becomes 90, and -90 stays -90 after fmod and becomes 270. A tiny
// negative angle plus 360 can round to exactly 360 in float, which the last test turns into 0 to
// keep the upper end open.
float NormalizeYaw(float yaw) {
    float y = std::fmod(yaw, 360.f);
    if (y < 0.f) y += 360.f;
    if (y >= 360.f) y = 0.f;
    return y;
}

// A door's legend line as read. Its cell is not known yet, since BuildGrid finds it later by the
// key. An empty width or height means that PlaceDoors takes the cell size or the floor's door
// height.
struct DoorDef {
    char key = 0;
    std::string name;
    std::string kind;
    int line = 0;
    std::optional<float> width, height;
};
// A marker's legend line as read. An empty yaw is different from a yaw of 0: with a wall given,
// PlaceMarkers then turns the marker away from that wall, while an explicit 0 keeps it facing
// north.
struct MarkDef {
    char key = 0;
    std::string name;
    int line = 0;
    float height = 0.f;
    std::optional<float> yaw;
    std::optional<Side> wall;
    int heightColumn = 0;
};
// A room or a trigger as read; both share this type. The corners are inclusive cells and unchecked
// until PlaceRects. The height stays empty for rooms, which take no options, and for triggers that
// leave it out.
struct RectDef {
    std::string name;
    int line = 0;
    int column = 0; // of the first coordinate
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    std::optional<float> height;
    int heightColumn = 0;
};
// A prop as read. The columns of the model, cell, height and wall are kept because those values
// are tested again, or for the first time, after the line itself is gone: in PlaceProps against
// the grid, and the model when it is loaded.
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
// One grid row without its comment and trailing spaces. It carries its own line number because
// skipped blank lines make the distance between rows in the text uneven.
struct GridRow {
    std::string text;
    int line = 0;
};

// One floor as read: its grid rows and legend lines, and the plan of that floor alone (its
// settings, cells and what stands on it), merged into the whole plan at the end.
struct FloorState {
    std::string name; // empty in a plan without floors
    // The line that opened the floor, which messages about the floor as a whole point to. It
    // equals gridLine, which is used for faults of the grid's size or missing rows.
    int line = 0;
    int gridLine = 0;
    LevelPlan plan;
    std::vector<GridRow> rows;
    std::vector<char> keys; // per cell: its door or marker character, or 0
    // The legend line that defined each key, filled while the legend is read. BuildGrid also looks
    // here on the other floors to explain a key that was defined for the wrong one.
    std::map<char, int> keyLines;
    std::map<char, std::pair<int, int>> keyCells; // (column, row)
    std::vector<DoorDef> doorDefs;
    std::vector<MarkDef> markDefs;
    std::vector<RectDef> roomDefs;
    std::vector<RectDef> triggerDefs;
    std::vector<PropDef> propDefs;
};

// ---- the parser ------------------------------------------------------------------------------

class PlanParser {
public:
    // Results are written straight into the plan as they come, settings first, so a failed run
    // leaves it half filled. ParseQuietly therefore passes a scratch plan.
    PlanParser(std::string_view text, LevelPlan& plan) : m_text(text), m_out(plan) {}

    // Each stage relies on the ones before it. All grids are built before their sizes are
    // compared, and the sizes agree before PlaceStairs uses the same cell index on two floors.
    // PlaceStairs turns cells of upper floors into stairwells, so it runs before doors, markers,
    // rooms and props look at their cells. Merge comes last because it moves the placed items out
    // of the floors.
    void Run() {
        ReadSections();
        for (FloorState& f : m_floors) {
            m_f = &f;
            BuildGrid();
        }
        CheckFloorsAgree();
        for (FloorState& f : m_floors) {
            m_f = &f;
            CheckClosed();
        }
        PlaceStairs();
        for (FloorState& f : m_floors) {
            m_f = &f;
            PlaceDoors();
            PlaceMarkers();
            PlaceRects();
            PlaceProps();
        }
        Merge();
        // This is tested after Merge because the whole plan's marker list is filled there. The
        // marker may stand on any floor.
        if (!m_out.FindMarker("player_start")) Fail(0, 0, "no marker named player_start");
    }

private:
    enum class Section { Settings, Grid, Legend };

    // The plan being placed: the current floor's own.
    LevelPlan& P() { return m_f->plan; }
    const LevelPlan& P() const { return m_f->plan; }
    bool MultiFloor() const { return m_multiFloor; }
    // " on floor 'basement'" in a plan with floors, nothing in one without.
    std::string OnFloor() const { return MultiFloor() ? " on floor " + Quote(m_f->name) : std::string(); }

    // A floor's settings start from the plan's; a floor line may change its own.
    FloorState& AddFloor(std::string name, int line, int column) {
        // The limit is tested before the floor is added, so with a limit of 8 the ninth floor line
        // is refused.
        if (m_floors.size() >= size_t(kMaxPlanFloors))
            Fail(line, column, "floor " + Quote(name) + " is one too many: a plan has at most " + std::to_string(kMaxPlanFloors) + " floors");
        // Growing the vector may move every FloorState, so pointers and references to earlier
        // floors are no longer valid after this. m_f is set again below; a caller must not hold a
        // FloorState reference across a call.
        m_floors.emplace_back();
        FloorState& f = m_floors.back();
        f.name = std::move(name);
        f.line = line;
        // The plan's settings are copied once, at this moment. They must have been read and
        // checked by CheckSettings before the first floor is added, and a later change to m_out
        // would not reach the floor.
        f.plan.source = m_out.source;
        f.plan.name = m_out.name;
        f.plan.cellSize = m_out.cellSize;
        f.plan.floorY = m_out.floorY;
        f.plan.ceilingHeight = m_out.ceilingHeight;
        f.plan.crawlCeilingHeight = m_out.crawlCeilingHeight;
        f.plan.doorHeight = m_out.doorHeight;
        m_f = &f;
        return f;
    }

    // "floor <name>: <height> [ceiling H] [crawl_ceiling H] [door_height H]": a floor's grid
    // follows on the next lines.
    void ReadFloorLine(std::string_view content, int line) {
        // The line is known to hold a colon, because ReadSections calls this only for lines that
        // IsFloorLine accepts. Without one, colon + 1 would wrap around to 0.
        const size_t colon = content.find(':');
        std::vector<Token> head = Tokenize(content.substr(0, colon), 0);
        std::vector<Token> values = Tokenize(content.substr(colon + 1), colon + 1);
        // Where a missing value is reported: the offset of the colon is 0-based, so adding 2 gives
        // the 1-based column just after it.
        const int valuesColumn = static_cast<int>(colon) + 2;
        if (head.size() != 2) Fail(line, 1, "expected 'floor <name>: <height>'");
        CheckName(head[1], line);
        for (const FloorState& f : m_floors)
            if (f.name == head[1].text)
                Fail(line, head[1].column, "floor " + Quote(head[1].text) + " is already defined on line " + std::to_string(f.line));
        // The fault is put on the line of the setting, which came earlier in the text, since that
        // is the line to be removed.
        if (m_settingLines.count("floor"))
            Fail(m_settingLines["floor"], 1, "a plan with floors gives each floor its height on its 'floor <name>: <height>' line, not in a 'floor:' setting");
        if (values.empty()) Fail(line, valuesColumn, "floor " + Quote(head[1].text) + " needs its height: the world Y of its floor");
        FloorState& f = AddFloor(std::string(head[1].text), line, head[1].column);
        LevelPlan& p = f.plan;
        p.floorY = ParseFloat(values[0], line, "the floor's height");
        if (std::abs(p.floorY) > 10000.f) Fail(line, values[0].column, "a floor's height must be within 10000 units of 0");
        // An option that is left out reports its faults at the height's column, so the message
        // still points into this line. In "floor b: -3 ceiling 1" with the default crawl ceiling
        // of 1.2, the crawl ceiling is not below 1 and the message names column 10, where -3
        // stands.
        int ceilingColumn = values[0].column, crawlColumn = values[0].column, doorColumn = values[0].column;
        ForOptions(values, 1, line, "floor", {"ceiling", "crawl_ceiling", "door_height"}, [&](const Token& opt, const Token& value) {
            const float v = ParseFloat(value, line, opt.text);
            if (opt.text == "ceiling") p.ceilingHeight = v, ceilingColumn = value.column;
            else if (opt.text == "crawl_ceiling") p.crawlCeilingHeight = v, crawlColumn = value.column;
            else p.doorHeight = v, doorColumn = value.column;
        });
        // The limits are tested after all options are read, because the crawl ceiling and door
        // height are compared with the ceiling and the options may come in any order. The values
        // tested may also be the plan's defaults, which can be too high for a floor with a lower
        // ceiling.
        if (!(p.ceilingHeight >= 1.f && p.ceilingHeight <= 100.f))
            Fail(line, ceilingColumn, "floor " + Quote(f.name) + ": ceiling must be in [1, 100] units above the floor");
        if (!(p.crawlCeilingHeight >= 0.5f && p.crawlCeilingHeight < p.ceilingHeight))
            Fail(line, crawlColumn, "floor " + Quote(f.name) + ": crawl_ceiling must be at least 0.5 and below the ceiling (" +
                                        FormatNumber(p.ceilingHeight) + ")");
        if (!(p.doorHeight > 0.f && p.doorHeight <= p.ceilingHeight))
            Fail(line, doorColumn, "floor " + Quote(f.name) + ": door_height must be above 0 and at most the ceiling (" +
                                       FormatNumber(p.ceilingHeight) + ")");
        f.gridLine = line;
    }

    // "floor <name>:" in the legend: the lines after it are that floor's.
    void ReadLegendFloor(std::string_view content, int line) {
        // Switches the floor that later legend lines go to; nothing is defined here. A floor may
        // be named again further down, and its lines then add to those it already has.
        const size_t colon = content.find(':');
        std::vector<Token> head = Tokenize(content.substr(0, colon), 0);
        std::vector<Token> values = Tokenize(content.substr(colon + 1), colon + 1);
        if (!MultiFloor()) Fail(line, 1, "a 'floor' line in the legend of a plan without floors");
        if (head.size() != 2) Fail(line, 1, "expected 'floor <name>:'");
        if (!values.empty()) Fail(line, values[0].column, "in the legend a floor line only names the floor: 'floor <name>:'");
        for (FloorState& f : m_floors)
            if (f.name == head[1].text) {
                // ReadLegend and the methods it calls store through m_f and take their limits,
                // such as the ceiling, from the same floor.
                m_f = &f;
                m_legendFloor = true;
                return;
            }
        Fail(line, head[1].column, "there is no floor " + Quote(head[1].text) + " (floors: " + FloorNames() + ")");
    }

    std::string FloorNames() const {
        std::string names;
        for (const FloorState& f : m_floors) names += (names.empty() ? "" : ", ") + f.name;
        return names;
    }

    // Expects text that is already trimmed. The space after the word is what separates a floor
    // line from the setting "floor: 0", where the colon follows directly.
    static bool IsFloorLine(std::string_view trimmed) {
        return trimmed.size() > 6 && trimmed.substr(0, 6) == "floor " && trimmed.find(':') != std::string_view::npos;
    }

    // One pass over the text with the section as its state. Section headers are recognised first,
    // then blank lines are dropped, and what is left goes to the reader of the current section.
    // The order settings, grids, legend is enforced here, which is why the legend's readers can
    // use a floor's cell size and ceiling at once.
    void ReadSections() {
        Section section = Section::Settings;
        int lineNo = 0;
        size_t pos = 0;
        bool sawGrid = false;
        // The comparison includes the end of the text, so a last line without a newline is still
        // read. A text that ends in a newline gives one more, empty line, which is skipped.
        while (pos <= m_text.size()) {
            size_t end = m_text.find('\n', pos);
            if (end == std::string_view::npos) end = m_text.size();
            std::string_view raw = m_text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // Files with CRLF line ends must read the same as those with LF; a carriage return
            // left on a grid row would be taken for an unknown character.
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            // Tested before the comment is cut off, so a NUL inside a comment is refused as well.
            if (raw.find('\0') != std::string_view::npos) Fail(lineNo, static_cast<int>(raw.find('\0')) + 1, "NUL byte in the plan");
            // With no ';' in the line, find gives npos and substr keeps the whole line. Comments
            // are cut before the section is looked at, so they work at the end of grid rows too.
            std::string_view content = raw.substr(0, raw.find(';'));
            std::string_view trimmed = Trim(content);

            if (trimmed == "grid:") {
                if (m_multiFloor) Fail(lineNo, 1, "a plan with floors gives each floor's grid after its 'floor <name>: <height>' line, not under 'grid:'");
                if (sawGrid) Fail(lineNo, 1, "a second 'grid:' section");
                if (section == Section::Legend) Fail(lineNo, 1, "'grid:' must come before 'legend:'");
                // This has to come before AddFloor below, which copies the settings into the
                // floor.
                CheckSettings(); // legend values are checked against them
                section = Section::Grid;
                sawGrid = true;
                AddFloor("", lineNo, 1).gridLine = lineNo;
                continue;
            }
            // Inside the legend the same form of line selects a floor instead of starting one, so
            // it is left to the switch below.
            if (IsFloorLine(trimmed) && section != Section::Legend) {
                if (sawGrid && !m_multiFloor) Fail(lineNo, 1, "a 'floor' line after 'grid:': a plan has either one 'grid:' or floors");
                if (!m_multiFloor) CheckSettings();
                m_multiFloor = true;
                // The floor being read is about to be replaced, so this is the moment to see that
                // it got any rows. The last floor is tested at 'legend:' or at the end of the
                // text.
                if (section == Section::Grid && m_f->rows.empty()) Fail(m_f->gridLine, 0, "floor " + Quote(m_f->name) + " has no grid rows");
                ReadFloorLine(content, lineNo);
                section = Section::Grid;
                sawGrid = true;
                continue;
            }
            if (trimmed == "legend:") {
                if (section == Section::Legend) Fail(lineNo, 1, "a second 'legend:' section");
                if (!sawGrid) Fail(lineNo, 1, "'legend:' must follow the 'grid:' section");
                if (m_f->rows.empty()) Fail(m_f->gridLine, 0, m_multiFloor ? "floor " + Quote(m_f->name) + " has no grid rows" : "the grid has no rows");
                section = Section::Legend;
                // A plan without floors has one floor, and m_f already points to it, so its legend
                // can start at once. With floors, entries are refused until a floor line has been
                // read.
                m_legendFloor = !m_multiFloor;
                continue;
            }
            // A row of nothing but spaces is dropped here too and does not count as a grid row, so
            // an empty row of cells needs at least one other character.
            if (trimmed.empty()) continue;
            switch (section) {
            case Section::Settings: ReadSetting(content, lineNo); break;
            case Section::Grid: {
                while (!content.empty() && content.back() == ' ') content.remove_suffix(1);
                // The untrimmed content is stored, because leading spaces are cells outside the
                // building and shift the rest of the row east. Trailing spaces are removed so that
                // a comment after a row does not widen the grid: "####   ; north" is four cells
                // wide.
                m_f->rows.push_back({std::string(content), lineNo});
                break;
            }
            case Section::Legend:
                if (IsFloorLine(trimmed)) {
                    ReadLegendFloor(content, lineNo);
                    break;
                }
                if (!m_legendFloor)
                    Fail(lineNo, 1, "in a plan with floors the legend names the floor first: 'floor <name>:' (floors: " + FloorNames() + ")");
                ReadLegend(content, lineNo);
                break;
            }
        }
        if (!sawGrid) Fail(0, 0, "no 'grid:' section");
        // Reached with an empty grid when the text ends without a legend; the header branches
        // above test the other cases.
        if (m_f->rows.empty()) Fail(m_f->gridLine, 0, m_multiFloor ? "floor " + Quote(m_f->name) + " has no grid rows" : "the grid has no rows");
    }

    // Stores one setting without testing its range. The limits depend on each other and a later
    // line may still change one of them, so CheckSettings tests them together once the settings
    // end.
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
            // The name is taken from the raw text after the colon rather than from the tokens, so
            // spaces inside it are kept.
            std::string_view value = Trim(content.substr(colon + 1));
            if (value.empty()) Fail(line, static_cast<int>(colon) + 2, "the name is empty");
            m_out.name = std::string(value);
            return;
        }
        // Stays null only for an unknown key, and that branch does not return.
        float* target = nullptr;
        if (k == "cell") target = &m_out.cellSize;
        else if (k == "floor") target = &m_out.floorY;
        else if (k == "ceiling") target = &m_out.ceilingHeight;
        else if (k == "crawl_ceiling") target = &m_out.crawlCeilingHeight;
        else if (k == "door_height") target = &m_out.doorHeight;
        else
            Fail(line, key.column,
                 "unknown setting " + Quote(k) + " (expected name, cell, floor, ceiling, crawl_ceiling or door_height)");
        if (values.size() != 1) Fail(line, static_cast<int>(colon) + 2, "setting " + Quote(k) + " takes one number");
        *target = ParseFloat(values[0], line, k);
        m_settingColumns[k] = values[0].column;
    }

    void CheckSettings() {
        // A setting that was left at its default has no place in the text, so line and column 0
        // are given and the message names just the plan. "ceiling: 2" alone does this: the default
        // door height of 2.2 is above it, and door_height has no line to point to.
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
        const LevelPlan& p = m_out;
        check(p.cellSize >= 0.5f && p.cellSize <= 10.f, "cell", "cell must be in [0.5, 10] scene units");
        check(std::abs(p.floorY) <= 10000.f, "floor", "floor must be within 10000 units of 0");
        check(p.ceilingHeight >= 1.f && p.ceilingHeight <= 100.f, "ceiling", "ceiling must be in [1, 100] units above the floor");
        check(p.crawlCeilingHeight >= 0.5f && p.crawlCeilingHeight < p.ceilingHeight, "crawl_ceiling",
              "crawl_ceiling must be at least 0.5 and below the ceiling (" + FormatNumber(p.ceilingHeight) + ")");
        check(p.doorHeight > 0.f && p.doorHeight <= p.ceilingHeight, "door_height",
              "door_height must be above 0 and at most the ceiling (" + FormatNumber(p.ceilingHeight) + ")");
    }

    // Sorts a legend line by its first word and stores a definition on the current floor. Text
    // that can be judged alone, such as names, keys, numbers and option words, is checked here.
    // What needs the grid, such as cells inside it and walls beside them, waits for the Place
    // methods.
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

        // For doors and markers the word before the colon is a grid character and the name is the
        // first value. For rooms, triggers and props that word is the name itself.
        if (kind == "door" || kind == "mark") {
            bool door = kind == "door";
            if (key.text.size() != 1 || (door ? !IsDoorKey(key.text[0]) : !IsMarkerKey(key.text[0])))
                Fail(line, key.column,
                     door ? "a door key is one capital letter A-Z, not " + Quote(key.text)
                          : "a marker key is one lower-case letter a-z or digit 0-9, not " + Quote(key.text));
            char c = key.text[0];
            // Keys are looked up on this floor alone, so two floors may each have a door K. The
            // names that go with them must still differ, which ClaimName checks across the plan.
            if (auto it = m_f->keyLines.find(c); it != m_f->keyLines.end())
                Fail(line, key.column, std::string(kind) + " " + CharName(c) + " is already defined on line " + std::to_string(it->second));
            m_f->keyLines[c] = line;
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
        // A room passes an empty list of options, so any fifth value is refused and the height
        // stays unset.
        if (trigger) ForOptions(values, 4, line, "trigger", {"height"}, applyRect);
        else ForOptions(values, 4, line, "room", {}, applyRect);
        (trigger ? m_f->triggerDefs : m_f->roomDefs).push_back(rect);
    }

    // Walks "option value" pairs from index `first`; `known` lists the option words `apply` takes.
    template <class Apply>
    void ForOptions(const std::vector<Token>& values, size_t first, int line, const char* owner,
                    std::initializer_list<std::string_view> known, Apply apply) {
        // Every option word is checked against the known list before apply sees it. The callbacks
        // rely on this: their last else branch stands for the one word not named before it, such
        // as height in ReadDoor.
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
            // An odd number of tokens leaves the last option without its partner, so this must be
            // tested before values[i + 1] is read below.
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
        ForOptions(values, 1, line, "door", {"width", "height", "kind"}, [&](const Token& opt, const Token& value) {
            if (opt.text == "kind") {
                // An unknown word leaves the kind empty, which is what the next test looks for. An
                // empty kind is also what a door without this option keeps.
                for (const char* k : kLevelDoorKinds)
                    if (value.text == k) def.kind = k;
                if (def.kind.empty()) {
                    std::string kinds;
                    for (const char* k : kLevelDoorKinds) kinds += (kinds.empty() ? "" : ", ") + std::string(k);
                    Fail(line, value.column, "unknown door kind " + Quote(value.text) + " (expected " + kinds + ")");
                }
            } else if (opt.text == "width") {
                float w = ParseFloat(value, line, "width");
                // The limits come from the current floor, whose settings were complete before the
                // legend began. With a cell of 2, widths above 0 and up to 2 pass.
                if (!(w > 0.f && w <= P().cellSize))
                    Fail(line, value.column, "door width must be above 0 and at most the cell size (" + FormatNumber(P().cellSize) + ")");
                def.width = w;
            } else {
                float h = ParseFloat(value, line, "height");
                if (!(h > 0.f && h <= P().ceilingHeight))
                    Fail(line, value.column, "door height must be above 0 and at most the ceiling (" + FormatNumber(P().ceilingHeight) + ")");
                def.height = h;
            }
        });
        m_f->doorDefs.push_back(def);
    }

    // Reads the options of a marker. The height is tested against 0 here and against the ceiling
    // in PlaceMarkers, which is why its column is kept.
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
                // The four side names are tried first and anything else must be a number of
                // degrees, so "east" and "90" give the same yaw.
                if (auto side = SideFromName(value.text)) def.yaw = SideYaw(*side);
                else def.yaw = NormalizeYaw(ParseFloat(value, line, "facing (degrees or north/east/south/west)"));
            } else {
                def.wall = SideFromName(value.text);
                if (!def.wall) Fail(line, value.column, "wall must be north, east, south or west, not " + Quote(value.text));
            }
        });
        m_f->markDefs.push_back(def);
    }

    void ReadProp(const Token& key, const std::vector<Token>& values, int line, int valuesColumn) {
        // The count runs over all floors together. It is compared before it is raised, so the
        // 512th prop passes and the 513th is refused.
        if (m_propCount++ >= size_t(kMaxPlanProps))
            Fail(line, key.column, "prop " + Quote(key.text) + " is one too many: a plan holds at most " +
                                       std::to_string(kMaxPlanProps) + " props");
        PropDef def;
        def.name = std::string(key.text);
        def.line = line;
        if (values.size() < 3)
            Fail(line, valuesColumn, "prop " + Quote(key.text) + " needs a model and its cell: <Model> <col> <row>");
        const Token& model = values[0];
        // The first character must be a letter and the rest letters, digits or '_'. No slash or
        // dot can get into the path built below, so the model is named inside the models folder.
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
        // Half a cell is the furthest a prop may move from the centre either way, so its origin
        // stays within its own cell: with a cell of 2, dx and dz lie in [-1, 1].
        const float half = P().cellSize * 0.5f;
        ForOptions(values, 3, line, "prop", {"dx", "dz", "height", "facing", "wall"}, [&](const Token& opt, const Token& value) {
            if (opt.text == "dx" || opt.text == "dz") {
                float d = ParseFloat(value, line, opt.text);
                if (std::abs(d) > half)
                    Fail(line, value.column, std::string(opt.text) + " must be within half a cell (" + FormatNumber(half) + ") of the cell's centre");
                (opt.text == "dx" ? def.dx : def.dz) = d;
            } else if (opt.text == "height") {
                def.height = ParseFloat(value, line, "height");
                def.heightColumn = value.column;
                // This tests against the full ceiling, because the cell's kind is not known yet.
                // PlaceProps tests again with the lower ceiling of a crawl cell.
                if (def.height < 0.f || def.height >= P().ceilingHeight)
                    Fail(line, value.column, "prop height must be at least 0 and below the ceiling (" + FormatNumber(P().ceilingHeight) + ")");
            } else if (opt.text == "facing") {
                if (auto side = SideFromName(value.text)) def.yaw = SideYaw(*side);
                else def.yaw = NormalizeYaw(ParseFloat(value, line, "facing (degrees or north/east/south/west)"));
            } else {
                def.wall = SideFromName(value.text);
                def.wallColumn = value.column;
                if (!def.wall) Fail(line, value.column, "wall must be north, east, south or west, not " + Quote(value.text));
            }
        });
        m_f->propDefs.push_back(def);
    }

    // Reserves a name for the whole plan, across floors and across doors, markers, rooms, triggers
    // and props. Floor names are kept apart, so a floor may share its name with a room.
    void ClaimName(const Token& token, int line) {
        std::string n(token.text);
        if (auto it = m_nameLines.find(n); it != m_nameLines.end())
            Fail(line, token.column, "name " + Quote(n) + " is already used on line " + std::to_string(it->second));
        m_nameLines[n] = line;
    }

    // ---- grid ------------------------------------------------------------------------------

    void BuildGrid() {
        // The widest row sets the number of columns. Shorter rows need no filling in, because all
        // cells start as Outside below and a short row just leaves its last ones untouched.
        size_t width = 0;
        for (const GridRow& r : m_f->rows) width = std::max(width, r.text.size());
        if (width > static_cast<size_t>(kMaxPlanCells) || m_f->rows.size() > static_cast<size_t>(kMaxPlanCells))
            Fail(m_f->gridLine, 0, std::string(MultiFloor() ? "floor " + Quote(m_f->name) + ": " : "") + "the grid is " + std::to_string(width) + " columns by " + std::to_string(m_f->rows.size()) +
                                    " rows; a plan has at most " + std::to_string(kMaxPlanCells) + " of each");
        P().columns = static_cast<int>(width);
        P().rows = static_cast<int>(m_f->rows.size());
        P().cells.assign(width * m_f->rows.size(), CellKind::Outside);
        // Remembers which character stood in a cell, since the cell's kind alone no longer tells
        // one door from another or a marker's cell from plain floor.
        m_f->keys.assign(width * m_f->rows.size(), 0);

        // Keys to definitions, for this floor. The pointers go into vectors that no longer grow
        // once the text has been read.
        std::map<char, const DoorDef*> doors;
        std::map<char, const MarkDef*> marks;
        for (const DoorDef& d : m_f->doorDefs) doors[d.key] = &d;
        for (const MarkDef& m : m_f->markDefs) marks[m.key] = &m;

        for (int r = 0; r < P().rows; ++r) {
            const GridRow& row = m_f->rows[static_cast<size_t>(r)];
            for (int c = 0; c < static_cast<int>(row.text.size()); ++c) {
                char ch = row.text[static_cast<size_t>(c)];
                CellKind kind = CellKind::Outside;
                if (ch == '#') kind = CellKind::Wall;
                else if (ch == '.') kind = CellKind::Floor;
                else if (ch == ',') kind = CellKind::Crawl;
                else if (ch == ' ') kind = CellKind::Outside;
                else if (ch == '=') {
                    if (!MultiFloor()) Fail(row.line, c + 1, "a stair ('=') leads nowhere in a plan without floors");
                    kind = CellKind::Stair;
                } else if (ch == '\t') Fail(row.line, c + 1, "a tab in the grid; use spaces for cells outside the building");
                else if (IsDoorKey(ch) || IsMarkerKey(ch)) {
                    bool door = IsDoorKey(ch);
                    if (door ? !doors.count(ch) : !marks.count(ch)) {
                        // Defined for another floor: say so, it is in the wrong grid or legend part.
                        for (const FloorState& other : m_floors)
                            if (&other != m_f && other.keyLines.count(ch))
                                Fail(row.line, c + 1, std::string(door ? "door " : "marker ") + CharName(ch) + " is in floor " +
                                                          Quote(m_f->name) + "'s grid, but the legend defines it for floor " +
                                                          Quote(other.name) + " (line " + std::to_string(other.keyLines.at(ch)) + ")");
                        Fail(row.line, c + 1, std::string(door ? "door " : "marker ") + CharName(ch) + " is not defined in the legend" +
                                                   (MultiFloor() ? " of floor " + Quote(m_f->name) : std::string()) + " (add '" +
                                                   (door ? "door " : "mark ") + ch + ": <name>')");
                    }
                    // A key may stand in one cell only. The row of the first place is turned back
                    // into its line through the stored GridRow.
                    if (auto it = m_f->keyCells.find(ch); it != m_f->keyCells.end()) {
                        const GridRow& first = m_f->rows[static_cast<size_t>(it->second.second)];
                        Fail(row.line, c + 1, CharName(ch) + " appears twice in the grid (first on line " + std::to_string(first.line) +
                                                  " column " + std::to_string(it->second.first + 1) + ")");
                    }
                    m_f->keyCells[ch] = {c, r};
                    // A marker's cell becomes ordinary floor under the full ceiling, so a marker
                    // cannot stand in a crawl cell.
                    kind = door ? CellKind::Door : CellKind::Floor;
                    m_f->keys[Index(c, r)] = ch;
                } else {
                    Fail(row.line, c + 1, "unknown character " + CharName(ch) + " (expected '#', '.', ',', ' ', " +
                                              (MultiFloor() ? "'=', " : "") + "A-Z, a-z or 0-9)");
                }
                P().cells[Index(c, r)] = kind;
            }
        }
        // The counterpart of the test for undefined characters above: every definition must also
        // have its cell. Together they pair each key in the grid with exactly one definition, and
        // PlaceDoors and PlaceMarkers use the result of their find_if without testing it because
        // of that.
        for (const DoorDef& d : m_f->doorDefs)
            if (!m_f->keyCells.count(d.key))
                Fail(d.line, 0, "door " + CharName(d.key) + " (" + d.name + ") is not in the grid" +
                                    (MultiFloor() ? " of its floor " + Quote(m_f->name) : std::string()));
        for (const MarkDef& m : m_f->markDefs)
            if (!m_f->keyCells.count(m.key))
                Fail(m.line, 0, "marker " + CharName(m.key) + " (" + m.name + ") is not in the grid" +
                                    (MultiFloor() ? " of its floor " + Quote(m_f->name) : std::string()));
    }

    // Row-major index with the current floor's width. After CheckFloorsAgree all floors have the
    // same width, so PlaceStairs and StairRect may use it on the cells of another floor too.
    size_t Index(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(P().columns) + static_cast<size_t>(c); }
    // The text line of a row on the current floor. For a row of another floor m_f must be switched
    // first, or that floor's rows read directly as CellPlace does.
    int LineOfRow(int r) const { return m_f->rows[static_cast<size_t>(r)].line; }

    // Looks at the four sides of each walkable cell and not at the corners, so a diagonal gap is
    // allowed. Cells beyond the grid read as Outside, which is how floor on the grid's edge is
    // caught.
    void CheckClosed() {
        for (int r = 0; r < P().rows; ++r)
            for (int c = 0; c < P().columns; ++c) {
                if (!P().IsWalkable(c, r)) continue;
                for (Side s : kSides)
                    if (P().CellAt(c + SideDc(s), r + SideDr(s)) == CellKind::Outside)
                        Fail(LineOfRow(r), c + 1,
                             std::string("the building is open here: a walkable cell has no wall to the ") + SideName(s) + OnFloor());
            }
    }

    // Every floor's grid has one size, and floors stand one above another without overlapping.
    void CheckFloorsAgree() {
        // All floors are compared with the first in the file, which fixes the size. Width means
        // the widest row, so a floor with short rows needs just one row of full length to agree.
        const FloorState& first = m_floors.front();
        for (const FloorState& f : m_floors)
            if (f.plan.columns != first.plan.columns || f.plan.rows != first.plan.rows)
                Fail(f.line, 0, "floor " + Quote(f.name) + " is " + std::to_string(f.plan.columns) + " columns by " +
                                    std::to_string(f.plan.rows) + " rows, but floor " + Quote(first.name) + " (line " +
                                    std::to_string(first.line) + ") is " + std::to_string(first.plan.columns) + " by " +
                                    std::to_string(first.plan.rows) + ": every floor of a plan has one size (fill with spaces or '#')");
        const std::vector<size_t> order = FloorsUpward();
        // With the floors sorted, each one needs comparing only with its neighbour below. A
        // basement at -3 with a ceiling of 3 ends at 0: a floor at 0 stands on it, while one at
        // -0.5 is refused. Two floors at the same height are refused as well, since a ceiling is
        // at least 1.
        for (size_t k = 1; k < order.size(); ++k) {
            const FloorState& below = m_floors[order[k - 1]];
            const FloorState& above = m_floors[order[k]];
            const float top = below.plan.floorY + below.plan.ceilingHeight;
            // The small tolerance lets a floor stand exactly on the ceiling below when the float
            // sum comes out slightly too high.
            if (above.plan.floorY < top - 1e-4f)
                Fail(above.line, 0, "floor " + Quote(above.name) + " at " + FormatNumber(above.plan.floorY) + " is inside floor " +
                                        Quote(below.name) + " (line " + std::to_string(below.line) + "), whose ceiling is at " +
                                        FormatNumber(top) + ": a floor stands at least its ceiling above the one below");
        }
    }

    // Floor indices from the lowest up.
    std::vector<size_t> FloorsUpward() const {
        // Sorts indices instead of the floors themselves, because the index in file order is what
        // stairs, doors and the other items store as their floor.
        std::vector<size_t> order(m_floors.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_floors[a].plan.floorY < m_floors[b].plan.floorY; });
        return order;
    }

    std::string CellPlace(const FloorState& f, int c, int r) const {
        return "line " + std::to_string(f.rows[size_t(r)].line) + " column " + std::to_string(c + 1);
    }

    // Stairs: each rectangle of '=' cells is a flight rising from its floor to the next floor up,
    // whose grid has '=' on the same cells (its stairwell). The flight's foot is the one side open
    // to its own floor, its head the opposite side, open to the floor above; its other sides are
    // walls on both floors.
    void PlaceStairs() {
        const std::vector<size_t> order = FloorsUpward();
        const int cols = m_floors.front().plan.columns, rows = m_floors.front().plan.rows;
        const float cs = m_out.cellSize;
        // Cells already taken by a flight, one array per floor. A flight marks its rectangle on
        // both floors it joins, so the scan visits each flight once.
        std::vector<std::vector<char>> done(m_floors.size(), std::vector<char>(size_t(cols) * size_t(rows), 0));
        // Going from the lowest floor up is essential. A flight claims its stairwell on the floor
        // above before that floor is scanned; in another order those '=' cells would be taken for
        // a second flight that rises further.
        for (size_t k = 0; k < order.size(); ++k) {
            FloorState& lower = m_floors[order[k]];
            // LineOfRow and Index below work on m_f, so it has to follow the floor being scanned.
            m_f = &lower;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    if (lower.plan.CellAt(c, r) != CellKind::Stair || done[order[k]][Index(c, r)]) continue;
                    const int line = LineOfRow(r), column = c + 1;
                    int c0, r0, c1, r1;
                    StairRect(lower, c, r, c0, r0, c1, r1, line, column);
                    const std::string here = "the stair on floor " + Quote(lower.name) + " (cells " + std::to_string(c0) + " " +
                                             std::to_string(r0) + " " + std::to_string(c1) + " " + std::to_string(r1) + ")";
                    if (k + 1 >= order.size())
                        Fail(line, column, here + " leads nowhere: there is no floor above floor " + Quote(lower.name));
                    const size_t upperIndex = order[k + 1];
                    FloorState& upper = m_floors[upperIndex];
                    // The cells above must still be Stair at this point. They become Stairwell
                    // once the whole flight has been accepted.
                    for (int y = r0; y <= r1; ++y)
                        for (int x = c0; x <= c1; ++x)
                            if (upper.plan.CellAt(x, y) != CellKind::Stair)
                                Fail(line, column, here + " leads nowhere: floor " + Quote(upper.name) + " above has no stairwell ('=') over it at " +
                                                       CellPlace(upper, x, y));
                    {
                        int u0, v0, u1, v1;
                        FloorState* saved = m_f;
                        m_f = &upper;
                        // The loop above proved that the floor above covers the flight; measuring
                        // its rectangle from the same corner shows that it is not larger. The scan
                        // runs row by row, so (c, r) is the rectangle's north-west corner and the
                        // message can point there.
                        StairRect(upper, c0, r0, u0, v0, u1, v1, upper.rows[size_t(r0)].line, c0 + 1);
                        m_f = saved;
                        if (u0 != c0 || v0 != r0 || u1 != c1 || v1 != r1)
                            Fail(upper.rows[size_t(r0)].line, c0 + 1, "the stairwell on floor " + Quote(upper.name) + " (cells " +
                                                                          std::to_string(u0) + " " + std::to_string(v0) + " " + std::to_string(u1) + " " +
                                                                          std::to_string(v1) + ") does not match " + here + " below it");
                    }
                    // Which sides are open, on either floor.
                    auto openSides = [&](const FloorState& f, Side side, int& oc, int& orow) {
                        // Tells whether any cell beyond this side of the rectangle can be walked
                        // from, and gives the first such cell for the message. Walls, outside
                        // cells and stairwells count as closed.
                        for (int y = r0; y <= r1; ++y)
                            for (int x = c0; x <= c1; ++x) {
                                const int nx = x + SideDc(side), ny = y + SideDr(side);
                                // A neighbour inside the rectangle belongs to the flight, so
                                // skipping it leaves just the cells along the side in question.
                                if (nx >= c0 && nx <= c1 && ny >= r0 && ny <= r1) continue;
                                const CellKind n = f.plan.CellAt(nx, ny);
                                if (n == CellKind::Floor || n == CellKind::Crawl || n == CellKind::Door || n == CellKind::Stair) {
                                    oc = nx, orow = ny;
                                    return true;
                                }
                            }
                        return false;
                    };
                    // The foot is found from the lower floor alone, and the direction of the whole
                    // flight follows from it. Two open sides are refused because the direction
                    // would then be ambiguous.
                    std::optional<Side> foot;
                    for (Side side : kSides) {
                        int oc = 0, orow = 0;
                        if (!openSides(lower, side, oc, orow)) continue;
                        if (foot)
                            Fail(line, column, here + " is open to its floor on the " + SideName(*foot) + " and the " + SideName(side) +
                                                   " (" + CellPlace(lower, oc, orow) + "); a flight has its foot on one side and walls along the others");
                        foot = side;
                    }
                    if (!foot) Fail(line, column, here + " leads nowhere: no walkable cell of floor " + Quote(lower.name) + " is at its foot");
                    const Side headSide = Opposite(*foot);
                    {
                        int oc = 0, orow = 0;
                        if (!openSides(upper, headSide, oc, orow))
                            Fail(line, column, here + " leads nowhere: floor " + Quote(upper.name) + " has no walkable cell at its head (the " +
                                                   SideName(headSide) + " end, opposite its foot)");
                        // The remaining sides of the stairwell must be closed, including the one
                        // over the foot. The message is placed at the neighbouring cell, hence the
                        // opposite side in its text.
                        for (Side side : kSides)
                            if (side != headSide && openSides(upper, side, oc, orow))
                                Fail(upper.rows[size_t(orow)].line, oc + 1, "the stairwell on floor " + Quote(upper.name) + " is open to the " +
                                                                               SideName(Opposite(side)) + " of this cell; only its head (the " +
                                                                               SideName(headSide) + " end) opens onto the floor, its other sides are walls");
                    }
                    // Its length along the flight, and how steep it is.
                    const bool alongColumns = SideDc(headSide) != 0;
                    // Length in scene units along the direction of climbing; the width of the
                    // flight plays no part. With cells of 2 and a rise of 3, one cell gives about
                    // 56 degrees and is refused, while two cells give a run of 4 and about 37
                    // degrees, which passes.
                    const float run = static_cast<float>(alongColumns ? c1 - c0 + 1 : r1 - r0 + 1) * cs;
                    const float rise = upper.plan.floorY - lower.plan.floorY;
                    const float slope = std::atan2(rise, run) * 180.f / 3.14159265f;
                    if (slope > kMaxStairSlope + 1e-3f)
                        Fail(line, column, here + " rises " + FormatNumber(rise) + " over " + FormatNumber(run) + " units (" +
                                               FormatNumber(std::round(slope)) + " degrees); a stair is at most " + FormatNumber(kMaxStairSlope) +
                                               " degrees steep: make it longer");
                    LevelStair stair;
                    // Both numbers are indices in file order. They match the plan's floors list
                    // because Merge adds the floors in that same order.
                    stair.lowerFloor = int(order[k]);
                    stair.upperFloor = int(upperIndex);
                    stair.column0 = c0, stair.row0 = r0, stair.column1 = c1, stair.row1 = r1;
                    stair.stepColumn = SideDc(headSide);
                    stair.stepRow = SideDr(headSide);
                    stair.bottomY = lower.plan.floorY;
                    stair.topY = upper.plan.floorY;
                    const float x0 = static_cast<float>(c0) * cs, x1 = static_cast<float>(c1 + 1) * cs;
                    // Rows count southward while Z grows northward, so the last row gives the low
                    // edge. With 10 rows, cells of 2 and rows 2 to 4, z runs from (10 - 1 - 4) * 2
                    // = 10 to (10 - 2) * 2 = 16, three cells.
                    const float z0 = static_cast<float>(rows - 1 - r1) * cs, z1 = static_cast<float>(rows - r0) * cs;
                    const Vec3 centre((x0 + x1) * 0.5f, 0.f, (z0 + z1) * 0.5f);
                    const Vec3 dir = SideDir(headSide);
                    const float half = run * 0.5f;
                    // From the middle of the rectangle, half the run back reaches the foot's edge
                    // and half the run forward the head's. The centre has height 0, so each end
                    // adds its own floor's height.
                    stair.foot = centre - dir * half + Vec3(0.f, stair.bottomY, 0.f);
                    stair.head = centre + dir * half + Vec3(0.f, stair.topY, 0.f);
                    for (int y = r0; y <= r1; ++y)
                        for (int x = c0; x <= c1; ++x) {
                            done[order[k]][Index(x, y)] = 1;
                            done[upperIndex][Index(x, y)] = 1;
                            upper.plan.cells[Index(x, y)] = CellKind::Stairwell;
                        }
                    // The flight is recorded on both floors because BuildLevelMeshes is given one
                    // floor's plan at a time. The floor numbers inside it still count the whole
                    // plan's floors.
                    lower.plan.stairs.push_back(stair);
                    upper.plan.stairs.push_back(stair);
                    m_out.stairs.push_back(stair);
                }
        }
    }

    // The rectangle of stair cells joined to (c, r) on a floor; refused when they are not one
    // rectangle.
    void StairRect(const FloorState& f, int c, int r, int& c0, int& r0, int& c1, int& r1, int line, int column) const {
        // A flood fill over the four sides with its own stack, which keeps the bounding box of the
        // cells it reaches and their number.
        std::vector<std::pair<int, int>> todo{{c, r}};
        std::vector<char> seen(f.plan.cells.size(), 0);
        seen[Index(c, r)] = 1;
        c0 = c1 = c, r0 = r1 = r;
        size_t count = 0;
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            ++count;
            c0 = std::min(c0, x), c1 = std::max(c1, x), r0 = std::min(r0, y), r1 = std::max(r1, y);
            for (Side s : kSides) {
                const int nx = x + SideDc(s), ny = y + SideDr(s);
                const CellKind k = f.plan.CellAt(nx, ny);
                // Stairwell cells are joined as well, so a flight that touches the stairwell of
                // the one below is measured as one shape with it. The kind is tested before the
                // index is used, because off the grid the index would be meaningless.
                if ((k == CellKind::Stair || k == CellKind::Stairwell) && !seen[Index(nx, ny)]) {
                    seen[Index(nx, ny)] = 1;
                    todo.push_back({nx, ny});
                }
            }
        }
        // The cells fill their bounding box exactly when their number equals its area. An L of
        // three cells has a box of 2 by 2 = 4 and is refused.
        if (count != size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1))
            Fail(line, column, "the stair cells ('=') joined here on floor " + Quote(f.name) + " are not one rectangle");
    }

    // The whole plan from its floors: the first floor's settings and cells as the plan's own,
    // every floor's meshes and what stands on it, each naming its floor.
    void Merge() {
        const FloorState& first = m_floors.front();
        m_out.columns = first.plan.columns;
        m_out.rows = first.plan.rows;
        m_out.cells = first.plan.cells;
        m_out.floorY = first.plan.floorY;
        m_out.ceilingHeight = first.plan.ceilingHeight;
        m_out.crawlCeilingHeight = first.plan.crawlCeilingHeight;
        m_out.doorHeight = first.plan.doorHeight;
        auto append = [](LevelMesh& to, const LevelMesh& from) {
            // Each floor's indices start at 0, so they are shifted by the number of vertices
            // already present: after 8 vertices, index 0 of the added mesh becomes 8. The count
            // must be taken before the new positions are added.
            const auto base = static_cast<uint32_t>(to.positions.size());
            to.positions.insert(to.positions.end(), from.positions.begin(), from.positions.end());
            to.normals.insert(to.normals.end(), from.normals.begin(), from.normals.end());
            to.uvs.insert(to.uvs.end(), from.uvs.begin(), from.uvs.end());
            for (uint32_t i : from.indices) to.indices.push_back(base + i);
        };
        for (size_t i = 0; i < m_floors.size(); ++i) {
            FloorState& f = m_floors[i];
            // Meshes are built here, per floor, after doors and stairs have been placed, since the
            // openings shape the walls. The doors must still be in the floor's plan, so this
            // precedes the moves below.
            BuildLevelMeshes(f.plan);
            LevelFloor floor;
            floor.name = f.name;
            floor.floorY = f.plan.floorY;
            floor.ceilingHeight = f.plan.ceilingHeight;
            floor.crawlCeilingHeight = f.plan.crawlCeilingHeight;
            floor.doorHeight = f.plan.doorHeight;
            floor.cells = f.plan.cells;
            m_out.floors.push_back(std::move(floor));
            append(m_out.floor, f.plan.floor);
            append(m_out.walls, f.plan.walls);
            append(m_out.ceiling, f.plan.ceiling);
            append(m_out.doorFrames, f.plan.doorFrames);
            const int index = static_cast<int>(i);
            // The Place methods leave the floor number at its default, and it is set here as each
            // item moves over. The lists therefore run floor by floor in file order, and within a
            // floor in the order in which they were placed.
            for (DoorOpening& d : f.plan.doors) d.floor = index, m_out.doors.push_back(std::move(d));
            for (LevelMarker& m : f.plan.markers) m.floor = index, m_out.markers.push_back(std::move(m));
            for (TriggerBox& t : f.plan.triggers) t.floor = index, m_out.triggers.push_back(std::move(t));
            for (LevelRoom& r : f.plan.rooms) r.floor = index, m_out.rooms.push_back(std::move(r));
            for (LevelProp& p : f.plan.props) p.floor = index, m_out.props.push_back(std::move(p));
        }
    }

    // Turns each door cell into an opening by looking at its four neighbours, in grid order.
    void PlaceDoors() {
        const float cs = P().cellSize;
        for (int r = 0; r < P().rows; ++r)
            for (int c = 0; c < P().columns; ++c) {
                if (P().CellAt(c, r) != CellKind::Door) continue;
                char key = m_f->keys[Index(c, r)];
                const DoorDef& def = *std::find_if(m_f->doorDefs.begin(), m_f->doorDefs.end(), [&](const DoorDef& d) { return d.key == key; });
                auto wall = [&](int dc, int dr) { return P().CellAt(c + dc, r + dr) == CellKind::Wall; };
                auto open = [&](int dc, int dr) { return P().IsWalkable(c + dc, r + dr); };
                DoorOpening door;
                // Walls to the east and west mean that one walks through along Z, and walls to the
                // north and south along X. The two cases exclude each other, since a side cannot
                // be both a wall and walkable; a door in a corner or beside the outside matches
                // neither.
                if (wall(-1, 0) && wall(1, 0) && open(0, -1) && open(0, 1)) door.axis = DoorAxis::Z;
                else if (wall(0, -1) && wall(0, 1) && open(-1, 0) && open(1, 0)) door.axis = DoorAxis::X;
                else
                    Fail(LineOfRow(r), c + 1, "door " + CharName(key) + " (" + def.name +
                                                  ") must stand between two walls, with walkable cells on the other two sides");
                door.name = def.name;
                door.kind = def.kind;
                door.key = key;
                door.column = c;
                door.row = r;
                door.centre = P().CellCentre(c, r);
                door.width = def.width.value_or(cs);
                door.height = def.height.value_or(P().doorHeight);
                // The bounds cover the whole cell even when the opening is narrower. With cells of
                // 2, a height of 2.2 and the centre at (5, 0, 3), they run from (4, 0, 2) to (6,
                // 2.2, 4).
                Vec3 lo = door.centre - Vec3(cs * 0.5f, 0.f, cs * 0.5f);
                door.boundsMin = lo;
                door.boundsMax = lo + Vec3(cs, door.height, cs);
                P().doors.push_back(std::move(door));
            }
    }

    // Places markers in grid order at the centre of their cell, lifted by their height. A height
    // equal to the ceiling is still accepted.
    void PlaceMarkers() {
        const float cs = P().cellSize;
        for (int r = 0; r < P().rows; ++r)
            for (int c = 0; c < P().columns; ++c) {
                char key = m_f->keys[Index(c, r)];
                if (!IsMarkerKey(key)) continue;
                const MarkDef& def = *std::find_if(m_f->markDefs.begin(), m_f->markDefs.end(), [&](const MarkDef& m) { return m.key == key; });
                if (def.height > P().ceilingHeight)
                    Fail(def.line, def.heightColumn, "marker height " + FormatNumber(def.height) + " is above the ceiling (" +
                                                         FormatNumber(P().ceilingHeight) + ")");
                LevelMarker marker;
                marker.name = def.name;
                marker.key = key;
                marker.column = c;
                marker.row = r;
                marker.position = P().CellCentre(c, r) + Vec3(0.f, def.height, 0.f);
                marker.yaw = def.yaw.value_or(0.f);
                if (def.wall) {
                    Side s = *def.wall;
                    if (P().CellAt(c + SideDc(s), r + SideDr(s)) != CellKind::Wall)
                        Fail(def.line, 0, "marker " + CharName(key) + " (" + def.name + ") is set on the " + SideName(s) +
                                              " wall, but its cell (line " + std::to_string(LineOfRow(r)) + " column " +
                                              std::to_string(c + 1) + ") has no wall to the " + SideName(s));
                    // Half a cell toward the side puts the marker exactly on the wall's face.
                    // Without a given facing it then looks back into the cell: on the north wall
                    // the yaw becomes 180.
                    marker.position += SideDir(s) * (cs * 0.5f);
                    if (!def.yaw) marker.yaw = SideYaw(Opposite(s));
                }
                P().markers.push_back(std::move(marker));
            }
    }

    // Turns cell rectangles into world boxes. Rooms take the full ceiling as their height,
    // triggers their own height if they have one.
    void PlaceRects() {
        const float cs = P().cellSize;
        auto checkRect = [&](const RectDef& d, const char* kind) {
            // Both corners are needed in order as well as inside the grid. As col0 >= 0, col0 <=
            // col1 and col1 below the column count hold together, testing one end of each range is
            // enough.
            if (d.c0 < 0 || d.r0 < 0 || d.c1 >= P().columns || d.r1 >= P().rows || d.c0 > d.c1 || d.r0 > d.r1)
                Fail(d.line, d.column, std::string(kind) + " " + Quote(d.name) + ": cells " + std::to_string(d.c0) + " " +
                                           std::to_string(d.r0) + " " + std::to_string(d.c1) + " " + std::to_string(d.r1) +
                                           " are not a rectangle inside the grid (columns 0.." + std::to_string(P().columns - 1) +
                                           ", rows 0.." + std::to_string(P().rows - 1) + ", col0 <= col1, row0 <= row1)");
        };
        auto lowCorner = [&](const RectDef& d) {
            // The south-west corner at floor level, taken from the rectangle's last row because
            // rows run south. For cells 1 1 2 1 in a grid of 10 rows with cells of 2, it is at x 2
            // and z 16, and the opposite corner is at x 6 and z 18.
            return Vec3(static_cast<float>(d.c0) * cs, P().floorY, static_cast<float>(P().rows - 1 - d.r1) * cs);
        };
        auto highCorner = [&](const RectDef& d, float height) {
            return Vec3(static_cast<float>(d.c1 + 1) * cs, P().floorY + height, static_cast<float>(P().rows - d.r0) * cs);
        };
        for (const RectDef& d : m_f->roomDefs) {
            checkRect(d, "room");
            bool any = false;
            for (int r = d.r0; r <= d.r1 && !any; ++r)
                for (int c = d.c0; c <= d.c1 && !any; ++c) any = P().IsWalkable(c, r);
            if (!any) Fail(d.line, d.column, "room " + Quote(d.name) + " holds no walkable cell");
            LevelRoom room;
            room.name = d.name;
            room.column0 = d.c0, room.row0 = d.r0, room.column1 = d.c1, room.row1 = d.r1;
            room.boundsMin = lowCorner(d);
            room.boundsMax = highCorner(d, P().ceilingHeight);
            P().rooms.push_back(std::move(room));
        }
        for (const RectDef& d : m_f->triggerDefs) {
            checkRect(d, "trigger");
            float h = d.height.value_or(P().ceilingHeight);
            if (!(h > 0.f)) Fail(d.line, d.heightColumn, "trigger height must be above 0");
            TriggerBox box;
            box.name = d.name;
            box.column0 = d.c0, box.row0 = d.r0, box.column1 = d.c1, box.row1 = d.r1;
            Vec3 lo = lowCorner(d), hi = highCorner(d, h);
            // A trigger is kept as centre and half size rather than as two corners. The example
            // above, with the floor at 0 and a ceiling of 3, gives the centre (4, 1.5, 17) and
            // half extents (2, 1.5, 1).
            box.centre = (lo + hi) * 0.5f;
            box.halfExtents = (hi - lo) * 0.5f;
            P().triggers.push_back(std::move(box));
        }
    }

    void PlaceProps() {
        const float cs = P().cellSize;
        std::map<std::pair<int, int>, std::vector<int>> perCell; // (column, row): the lines of its props
        for (const PropDef& d : m_f->propDefs) {
            if (d.c < 0 || d.r < 0 || d.c >= P().columns || d.r >= P().rows)
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) +
                                               " is outside the grid (columns 0.." + std::to_string(P().columns - 1) + ", rows 0.." +
                                               std::to_string(P().rows - 1) + ")");
            const CellKind kind = P().CellAt(d.c, d.r);
            // Doors, stairs and stairwells are refused along with solid cells, so walkability
            // alone is not the test here. This depends on PlaceStairs having run.
            if (kind != CellKind::Floor && kind != CellKind::Crawl)
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) + " (line " +
                                               std::to_string(LineOfRow(d.r)) + " column " + std::to_string(d.c + 1) + ") is " +
                                               (kind == CellKind::Door ? "a door opening" : kind == CellKind::Wall ? "a wall" : kind == CellKind::Stair ? "a stair" : kind == CellKind::Stairwell ? "a stairwell" : "outside the building") +
                                               "; a prop stands on a floor cell");
            std::vector<int>& inCell = perCell[{d.c, d.r}];
            // Tested before the line is added, so the ninth prop in a cell is refused. The lines
            // in the message are the first and last props already there, which may have others
            // between them.
            if (inCell.size() >= size_t(kMaxPropsPerCell))
                Fail(d.line, d.cellColumn, "prop " + Quote(d.name) + ": cell " + std::to_string(d.c) + " " + std::to_string(d.r) +
                                               " already holds " + std::to_string(inCell.size()) + " props (lines " +
                                               std::to_string(inCell.front()) + " to " + std::to_string(inCell.back()) +
                                               "); at most " + std::to_string(kMaxPropsPerCell) + " stand in one cell");
            inCell.push_back(d.line);
            const float ceiling = kind == CellKind::Crawl ? P().crawlCeilingHeight : P().ceilingHeight;
            // ReadProp already refused heights at or above the full ceiling, so just crawl cells
            // can fail here, and the message names the crawl ceiling for that reason.
            if (d.height >= ceiling)
                Fail(d.line, d.heightColumn, "prop height " + FormatNumber(d.height) + " is not below the crawl ceiling (" + FormatNumber(ceiling) + ")");
            LevelProp prop;
            prop.name = d.name;
            prop.model = d.model;
            prop.column = d.c;
            prop.row = d.r;
            // The position is not moved against a wall yet, because that needs the model's bounds.
            // The wall's direction and plane are stored below, and PropPosition does the rest.
            prop.position = P().CellCentre(d.c, d.r) + Vec3(d.dx, d.height, d.dz);
            prop.yaw = d.yaw.value_or(0.f);
            prop.line = d.line;
            prop.modelColumn = d.modelColumn;
            if (d.wall) {
                const Side s = *d.wall;
                if (P().CellAt(d.c + SideDc(s), d.r + SideDr(s)) != CellKind::Wall)
                    Fail(d.line, d.wallColumn, "prop " + Quote(d.name) + " is set against the " + SideName(s) + " wall, but its cell (line " +
                                                   std::to_string(LineOfRow(d.r)) + " column " + std::to_string(d.c + 1) + ") has no wall to the " +
                                                   SideName(s));
                prop.wall = SideDir(s);
                const Vec3 face = P().CellCentre(d.c, d.r) + SideDir(s) * (cs * 0.5f);
                // The one coordinate that fixes the wall: X for an east or west wall, Z for north
                // or south. With cells of 2 and the cell's centre at (5, 0, 3), an east wall lies
                // at X = 6.
                prop.wallPlane = SideDc(s) != 0 ? face.x : face.z;
                if (!d.yaw) prop.yaw = SideYaw(Opposite(s));
            }
            P().props.push_back(std::move(prop));
        }
    }

    std::string_view m_text;
    LevelPlan& m_out;
    std::vector<FloorState> m_floors; // in the file's order
    // Points into m_floors, so AddFloor sets it anew whenever the vector grows. Nearly every
    // method after the settings reads or writes through it, and the stages in Run must set it
    // before calling them.
    FloorState* m_f = nullptr;        // the floor being read or placed
    bool m_multiFloor = false;
    bool m_legendFloor = false;       // the legend has said which floor its lines are for
    size_t m_propCount = 0;
    std::map<std::string, int> m_settingLines;
    // Filled for the numeric settings and read by CheckSettings, which tests the values after
    // their lines have been read.
    std::map<std::string, int> m_settingColumns;
    std::map<std::string, int> m_nameLines;
};

// Puts the place before the message as far as it is known: "plan:12:5: what", "plan:12: what" for
// a whole line, or "plan: what" for the whole plan. A column without a line is dropped.
std::string FormatError(const std::string& source, const PlanError& e) {
    std::string msg = source;
    if (e.line > 0) {
        msg += ":" + std::to_string(e.line);
        if (e.column > 0) msg += ":" + std::to_string(e.column);
    }
    return msg + ": " + e.what;
}

// Takes the message by value, so callers may pass the error string itself: it is copied before
// error is assigned. It returns false so that a caller can report and leave in one statement.
bool Refuse(std::string& error, std::string message) {
    error = std::move(message);
    Log::Error("Level: " + error);
    return false;
}

} // namespace

// ---- loading -------------------------------------------------------------------------------

namespace {
bool ParseQuietly(std::string_view text, const std::string& sourceName, LevelPlan& out, std::string& error) {
    // All work goes into this local plan, and out is assigned only after the run succeeded. This
    // is what keeps the caller's plan unchanged on failure.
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
    // Adds the log line that ParseQuietly leaves out. ReadLevelPlan calls ParseQuietly directly,
    // so its callers can report the fault themselves without it being logged here too.
    if (!ParseQuietly(text, sourceName, out, error)) return Refuse(error, error);
    return true;
}

bool ReadLevelPlan(const std::string& path, const std::string& sourceName, LevelPlan& out, std::string& error) {
    std::string text, why;
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, why)) {
        // The reasons are told apart by their exact wording, so these two texts must match what
        // ReadRegularFile writes. An unmatched reason falls to the last branch, where it completes
        // the sentence after "it".
        if (why == "does not exist") error = sourceName + ": cannot open the level plan";
        else if (why == "is a folder, not a file") error = sourceName + ": is a folder, not a level plan";
        else error = sourceName + ": cannot read the level plan: it " + why;
        return false;
    }
    return ParseQuietly(text, sourceName, out, error);
}

bool LoadLevelPlan(const std::string& path, LevelPlan& out, std::string& error) {
    // The path also serves as the name in messages. Faults of reading and of parsing both arrive
    // here unlogged and are logged once.
    if (!ReadLevelPlan(path, path, out, error)) return Refuse(error, error);
    return true;
}

} // namespace dr
