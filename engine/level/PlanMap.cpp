// Draws a level plan's map: one panel per floor, north up, and a legend under them.
#include "engine/level/PlanMap.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"
#include "engine/model/Model.h"
#include "engine/nav/NavMesh.h"

namespace dr {

namespace plan_map {

// The match is exact, so an empty kind or one not listed here falls through to kDoor. The legend
// and the door leaves both take their colour from here, which keeps the two in agreement.
Rgb DoorColour(const std::string& kind) {
    if (kind == "plain") return kDoorPlain;
    if (kind == "automatic") return kDoorAutomatic;
    if (kind == "locked") return kDoorLocked;
    if (kind == "jammed") return kDoorJammed;
    if (kind == "power") return kDoorPower;
    if (kind == "code") return kDoorCode;
    if (kind == "exit") return kDoorExit;
    return kDoor;
}

// Each channel is five parts of what is already drawn to four parts of kNav, so the cell colours
// still show through the mesh. For example, 180 under a nav value of 90 gives (900 + 360) / 9 =
// 140. The weights add up to the divisor, so the result stays within 0 to 255.
Rgb NavOver(const Rgb& under) {
    auto mix = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((int(a) * 5 + int(b) * 4) / 9); };
    return {mix(under.r, kNav.r), mix(under.g, kNav.g), mix(under.b, kNav.b)};
}

} // namespace plan_map

namespace {

using plan_map::Rgb;

// A 3x5 font for the titles and the legend: capitals, digits and a few signs.
const char* Glyph(char c) {
    // Each string holds five rows of three dots, top row first, with '1' for ink. 'T' reads 111,
    // 010, 010, 010, 010. Every entry must have all fifteen characters, because Canvas::Text
    // indexes them without checking the length.
    switch (c) {
    case 'A': return "010101111101101";
    case 'B': return "110101110101110";
    case 'C': return "011100100100011";
    case 'D': return "110101101101110";
    case 'E': return "111100110100111";
    case 'F': return "111100110100100";
    case 'G': return "011100101101011";
    case 'H': return "101101111101101";
    case 'I': return "111010010010111";
    case 'J': return "001001001101010";
    case 'K': return "101101110101101";
    case 'L': return "100100100100111";
    case 'M': return "101111111101101";
    case 'N': return "110101101101101";
    case 'O': return "010101101101010";
    case 'P': return "110101110100100";
    case 'Q': return "010101101110011";
    case 'R': return "110101110101101";
    case 'S': return "011100010001110";
    case 'T': return "111010010010010";
    case 'U': return "101101101101111";
    case 'V': return "101101101101010";
    case 'W': return "101101111111101";
    case 'X': return "101101010101101";
    case 'Y': return "101101010010010";
    case 'Z': return "111001010100111";
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "110001010100111";
    case '3': return "110001010001110";
    case '4': return "101101111001001";
    case '5': return "111100110001110";
    case '6': return "011100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001110";
    case '-': return "000000111000000";
    case '.': return "000000000000010";
    case ':': return "000010000010000";
    case '(': return "001010010010001";
    case ')': return "100010010010100";
    case '/': return "001001010100100";
    // Spaces and characters without a glyph come out blank, but Text still moves on by a full
    // character for them.
    default: return "000000000000000";
    }
}

// An RGBA image with four bytes per pixel, stored row by row from the top. All drawing ends in
// Set, which clips, so shapes may run over the edges without the callers having to check.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(size_t(w) * size_t(h) * 4, 255) { Fill(0, 0, w, h, plan_map::kBackground); }

    void Set(int x, int y, const Rgb& c) {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        uint8_t* p = &m_px[(size_t(y) * size_t(m_w) + size_t(x)) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    // Outside the image this gives a default Rgb instead of reading past the buffer.
    Rgb Get(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return {};
        const uint8_t* p = &m_px[(size_t(y) * size_t(m_w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // The far edges x1 and y1 are left out, so neighbouring cells can share a boundary value
    // without overlapping. If x1 <= x0 or y1 <= y0 nothing is drawn, so callers must pass the
    // smaller coordinate first.
    void Fill(int x0, int y0, int x1, int y1, const Rgb& c) {
        for (int y = std::max(0, y0); y < std::min(m_h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_w, x1); ++x) Set(x, y, c);
    }
    void Line(float x0, float y0, float x1, float y1, const Rgb& c, int thick = 1) {
        // One step per pixel of the longer axis leaves no gaps: a line from (0,0) to (10,4) takes
        // 10 steps, with y rising 0.4 each time. The minimum of one step keeps the division below
        // valid when both ends coincide, and the line is then a single dot.
        const int steps = std::max(1, int(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const int x = int(std::floor(x0 + (x1 - x0) * t)), y = int(std::floor(y0 + (y1 - y0) * t));
            // The square brush is shifted back by half its size: thickness 1 covers just x,
            // thickness 2 covers x - 1 and x.
            for (int dy = 0; dy < thick; ++dy)
                for (int dx = 0; dx < thick; ++dx) Set(x + dx - thick / 2, y + dy - thick / 2, c);
        }
    }
    // A convex polygon (pixel coordinates), filled by `shade(under)` per pixel centre inside.
    template <class Shade>
    void Polygon(const std::vector<Vec2>& pts, Shade shade) {
        if (pts.size() < 3) return;
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const Vec2& p : pts) minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        // Winding: the sign of the area.
        float area = 0.f;
        // The shoelace sum gives twice the signed area. Only its sign is used, so corners may be
        // listed in either direction.
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vec2& a = pts[i];
            const Vec2& b = pts[(i + 1) % pts.size()];
            area += a.x * b.y - b.x * a.y;
        }
        const float sign = area >= 0.f ? 1.f : -1.f;
        for (int y = std::max(0, int(std::floor(minY))); y <= std::min(m_h - 1, int(std::ceil(maxY))); ++y)
            for (int x = std::max(0, int(std::floor(minX))); x <= std::min(m_w - 1, int(std::ceil(maxX))); ++x) {
                const Vec2 c(float(x) + 0.5f, float(y) + 0.5f);
                bool inside = true;
                for (size_t i = 0; i < pts.size() && inside; ++i) {
                    const Vec2& a = pts[i];
                    const Vec2& b = pts[(i + 1) % pts.size()];
                    // The cross product tells which side of the edge the pixel centre lies on, and
                    // multiplying by `sign` makes the inner side positive for both windings. One
                    // failed edge rules the pixel out, which is why the shape has to be convex.
                    // Centres exactly on an edge count as inside.
                    inside = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * sign >= 0.f;
                }
                // The shader is given the colour already there, so it can blend with it, as the
                // nav mesh does, or ignore it and paint solid, as props do.
                if (inside) Set(x, y, shade(Get(x, y)));
            }
    }
    void Disc(float cx, float cy, float r, const Rgb& c) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r) Set(x, y, c);
            }
    }
    // Text in the 3x5 font at `scale` pixels per dot; returns the width drawn.
    int Text(int x, int y, const std::string& text, const Rgb& c, int scale) {
        int at = x;
        for (char ch : text) {
            // The font has capitals only, so lower case is raised first, and underscores in names
            // are shown as spaces.
            const char up = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch == '_' ? ' ' : ch;
            const char* g = Glyph(up);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g[row * 3 + col] == '1') Fill(at + col * scale, y + row * scale, at + (col + 1) * scale, y + (row + 1) * scale, c);
            // Three dots of glyph and one of gap. At scale 2 a character takes 8 pixels.
            at += 4 * scale;
        }
        return at - x;
    }
    // Uses the same advance as Text, so it includes the gap after the last character: three
    // characters at scale 2 give 24.
    static int TextWidth(const std::string& text, int scale) { return int(text.size()) * 4 * scale; }

    // Moves the pixels out but leaves the size as it was, so nothing may be drawn on the canvas
    // afterwards: Set would pass its bounds check and index an empty buffer.
    PlanMapImage Take() { return {m_w, m_h, std::move(m_px)}; }

private:
    int m_w, m_h;
    std::vector<uint8_t> m_px;
};

std::string FormatY(float y) {
    char buf[32];
    // %g drops trailing zeros, so 3.0 is titled "3" and 2.5 stays "2.5".
    std::snprintf(buf, sizeof buf, "%g", y);
    return buf;
}

// The number after a prefix ("patrol_3" gives 3), or -1.
long NumberAfter(const std::string& name, const std::string& prefix) {
    // At least one character must follow the prefix, so a bare "patrol_" gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    long n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
        // Checking after every digit stops a long run of digits well before `n` could overflow.
        if (n > 1000000) return -1;
    }
    return n;
}

} // namespace

// Later layers cover earlier ones, so the order within a floor matters: cells, stairs, nav mesh,
// triggers, props, doors, then markers. The nav mesh blends with what is under it and so has to
// come after the cells and stairs.
PlanMapImage DrawPlanMap(const LevelPlan& plan, const std::vector<PlanMapProp>& props, const std::vector<PlanMapPolygon>& polys,
                         int cellPixels) {
    using namespace plan_map;
    const int cp = std::clamp(cellPixels, 4, 64);
    const int margin = 12, title = 26, textScale = 2;
    const int panelW = plan.columns * cp, panelH = plan.rows * cp;
    // A plan that lists no floors still gets one panel, drawn as floor 0.
    const size_t floorCount = std::max<size_t>(1, plan.floors.size());
    // The legend's entries: what the map holds.
    std::vector<std::pair<Rgb, std::string>> legend = {
        {kWall, "wall"}, {kFloor, "floor"}, {kCrawl, "crawl space"}, {kStair, "stairs (arrow: up)"}, {kStairwell, "stairwell"},
        {NavOver(kFloor), "nav mesh"}, {kProp, "prop"}, {kTrigger, "trigger"}, {kStart, "player start"}, {kExit, "exit"},
        {kSpawn, "spawn place"}, {kPatrol, "patrol point"}, {kCamera, "camera"}, {kMark, "other marker"}};
    std::vector<std::string> kinds;
    // Each door kind is listed once, in the order the plan first uses it, so the legend shows only
    // kinds that occur.
    for (const DoorOpening& d : plan.doors)
        if (std::find(kinds.begin(), kinds.end(), d.kind) == kinds.end()) kinds.push_back(d.kind);
    for (const std::string& k : kinds) legend.push_back({DoorColour(k), k.empty() ? std::string("door") : k + " door"});
    // The minimum of 360 leaves room for the legend under a small plan. One floor of 10 columns at
    // 16 pixels needs only 12 + 160 + 12 = 184 and is widened.
    const int width = std::max(margin + int(floorCount) * (panelW + margin), 360);
    const int legendCols = std::max(1, (width - margin) / 190);
    // Division rounded up: 16 entries in 3 columns give (16 + 2) / 3 = 6 rows.
    const int legendRows = int((legend.size() + size_t(legendCols) - 1) / size_t(legendCols));
    const int height = margin + title + panelH + margin + legendRows * 16 + margin;
    Canvas canvas(width, height);

    const float cs = plan.cellSize;

    for (size_t f = 0; f < floorCount; ++f) {
        const int floor = int(f);
        const int ox = margin + floor * (panelW + margin), oy = margin + title;
        // `px` and `py` turn world x and z into image pixels for this floor's panel; everything
        // below except the cells and title is placed through them.
        auto px = [&](float x) { return float(ox) + x / cs * float(cp); };
        // World z grows northwards while image y grows downwards, hence the flip. With 10 rows, a
        // cell size of 2 and 16 pixels per cell, z = 0 lands at oy + 160 and z = 20 at oy.
        auto py = [&](float z) { return float(oy) + (float(plan.rows) * cs - z) / cs * float(cp); };
        const float floorY = plan.FloorY(floor);
        std::string name = plan.floors.empty() || plan.floors[f].name.empty() ? plan.name : plan.floors[f].name;
        canvas.Text(ox, margin, name + "  Y " + FormatY(floorY), kText, textScale);

        // Cells.
        for (int r = 0; r < plan.rows; ++r)
            for (int c = 0; c < plan.columns; ++c) {
                Rgb colour = kOutside;
                switch (plan.CellAt(floor, c, r)) {
                case CellKind::Wall: colour = kWall; break;
                case CellKind::Floor:
                // A door cell is painted as floor here; its leaf is drawn over it further down.
                case CellKind::Door: colour = kFloor; break;
                case CellKind::Crawl: colour = kCrawl; break;
                case CellKind::Stair: colour = kStair; break;
                case CellKind::Stairwell: colour = kStairwell; break;
                default: break;
                }
                canvas.Fill(ox + c * cp, oy + r * cp, ox + (c + 1) * cp, oy + (r + 1) * cp, colour);
            }
        // Stairs: steps across the flight on its lower floor, an arrow up it on both.
        for (const LevelStair& st : plan.stairs) {
            if (st.lowerFloor != floor && st.upperFloor != floor) continue;
            // Height is left out, so `run` and the steps are measured along the ground. The foot
            // and head must differ in x or z, or there is no direction to normalise.
            const Vec3 dir = glm::normalize(Vec3(st.head.x - st.foot.x, 0.f, st.head.z - st.foot.z));
            const Vec3 across(-dir.z, 0.f, dir.x);
            const float run = glm::length(Vec3(st.head.x - st.foot.x, 0.f, st.head.z - st.foot.z));
            // The width is counted at right angles to the climb: a flight that steps along columns
            // is as wide as its rows. Both ends are included, so rows 3 to 4 with a cell size of 2
            // give a width of 4.
            const float widthAcross = (st.stepColumn != 0 ? float(st.row1 - st.row0 + 1) : float(st.column1 - st.column0 + 1)) * cs;
            if (st.lowerFloor == floor)
                for (float t = 0.5f; t < run; t += 0.5f) {
                    const Vec3 a = st.foot + dir * t - across * (widthAcross * 0.5f - 0.1f);
                    const Vec3 b = st.foot + dir * t + across * (widthAcross * 0.5f - 0.1f);
                    canvas.Line(px(a.x), py(a.z), px(b.x), py(b.z), kStairStep);
                }
            const Vec3 tail = st.foot + dir * (run * 0.15f), tip = st.foot + dir * (run * 0.85f);
            canvas.Line(px(tail.x), py(tail.z), px(tip.x), py(tip.z), kArrow, 2);
            const Vec3 l = tip - dir * (cs * 0.3f) - across * (cs * 0.2f), rr = tip - dir * (cs * 0.3f) + across * (cs * 0.2f);
            canvas.Line(px(tip.x), py(tip.z), px(l.x), py(l.z), kArrow, 2);
            canvas.Line(px(tip.x), py(tip.z), px(rr.x), py(rr.z), kArrow, 2);
        }
        // The navigation mesh: polygons standing on this floor (a flight's upper half belongs to
        // the floor above).
        for (const PlanMapPolygon& poly : polys) {
            Vec3 centre(0.f);
            for (const Vec3& v : poly.corners) centre += v;
            centre /= float(poly.corners.size());
            // The centre is raised by 0.2 before its floor is looked up. With at most one floor
            // the lookup is overruled and every polygon is drawn.
            if (plan.FloorOf(centre + Vec3(0.f, 0.2f, 0.f)) != floor && !(plan.floors.size() <= 1)) continue;
            std::vector<Vec2> pts;
            for (const Vec3& v : poly.corners) pts.emplace_back(px(v.x), py(v.z));
            canvas.Polygon(pts, [](const Rgb& under) { return NavOver(under); });
            for (size_t i = 0; i < pts.size(); ++i) {
                const Vec2& a = pts[i];
                const Vec2& b = pts[(i + 1) % pts.size()];
                canvas.Line(a.x, a.y, b.x, b.y, kNavEdge);
            }
        }
        // Trigger boxes.
        for (const TriggerBox& t : plan.triggers) {
            if (t.floor != floor) continue;
            // The one pixel taken off the right and bottom sides keeps the outline inside the area
            // a Fill of the same box would cover, since Fill leaves out its far edges. A box from
            // pixel 100 to 116 is outlined at 100 and 115.
            const float x0 = px(t.centre.x - t.halfExtents.x), x1 = px(t.centre.x + t.halfExtents.x) - 1.f;
            const float y0 = py(t.centre.z + t.halfExtents.z), y1 = py(t.centre.z - t.halfExtents.z) - 1.f;
            canvas.Line(x0, y0, x1, y0, kTrigger);
            canvas.Line(x1, y0, x1, y1, kTrigger);
            canvas.Line(x1, y1, x0, y1, kTrigger);
            canvas.Line(x0, y1, x0, y0, kTrigger);
        }
        // Props.
        for (const PlanMapProp& p : props) {
            if (p.floor != floor) continue;
            std::vector<Vec2> pts;
            for (const Vec3& v : p.corners) pts.emplace_back(px(v.x), py(v.z));
            canvas.Polygon(pts, [](const Rgb&) { return kProp; });
            // Joins each corner to the next, so the four must be given in order round the
            // footprint.
            for (size_t i = 0; i < 4; ++i) canvas.Line(pts[i].x, pts[i].y, pts[(i + 1) % 4].x, pts[(i + 1) % 4].y, kPropEdge);
        }
        // Doors: a leaf across the passage, the width of its opening.
        for (const DoorOpening& d : plan.doors) {
            if (d.floor != floor) continue;
            const Rgb colour = DoorColour(d.kind);
            // Both values are measured from the centre, so the leaf is twice `thick` deep. The
            // second term is two pixels in world units and takes over at small scales: with a cell
            // size of 2, 16 pixels per cell gives 0.28, while 8 pixels gives 0.5.
            const float half = d.width * 0.5f, thick = std::max(cs * 0.14f, 2.f * cs / float(cp));
            // A door on the Z axis has its leaf spread along x and thin along z. The larger z is
            // passed first because `py` flips it into the smaller y that Fill needs.
            if (d.axis == DoorAxis::Z)
                canvas.Fill(int(px(d.centre.x - half)), int(py(d.centre.z + thick)), int(px(d.centre.x + half)), int(py(d.centre.z - thick)), colour);
            else
                canvas.Fill(int(px(d.centre.x - thick)), int(py(d.centre.z + half)), int(px(d.centre.x + thick)), int(py(d.centre.z - half)), colour);
        }
        // The markers on top.
        const float r = float(cp) * 0.32f;
        // The exact names are tested first, then the numbered prefixes; whatever is left,
        // including a prefix without a valid number, becomes a small kMark disc.
        for (const LevelMarker& m : plan.markers) {
            if (m.floor != floor) continue;
            const float x = px(m.position.x), y = py(m.position.z);
            if (m.name == "player_start") {
                canvas.Disc(x, y, r * 1.2f, kStart);
                // Yaw is in degrees, with 0 pointing up the map and 90 to the right. The cosine is
                // subtracted because image y grows downwards.
                const float yaw = m.yaw * 3.14159265f / 180.f;
                canvas.Line(x, y, x + std::sin(yaw) * r * 2.2f, y - std::cos(yaw) * r * 2.2f, kStart, 2);
            } else if (m.name == "exit") {
                canvas.Disc(x, y, r * 1.2f, kExit);
            } else if (NumberAfter(m.name, "spawn_") >= 0) {
                canvas.Polygon({{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}}, [](const Rgb&) { return kSpawn; });
            } else if (NumberAfter(m.name, "patrol_") >= 0) {
                // The 1 is added because Fill leaves out its far edges.
                canvas.Fill(int(x - r * 0.8f), int(y - r * 0.8f), int(x + r * 0.8f) + 1, int(y + r * 0.8f) + 1, kPatrol);
            } else if (NumberAfter(m.name, "cam_") >= 0) {
                canvas.Disc(x, y, r * 0.7f, kCamera);
            } else {
                canvas.Disc(x, y, r * 0.6f, kMark);
            }
        }
    }

    // The legend.
    const int ly = margin + title + panelH + margin;
    for (size_t i = 0; i < legend.size(); ++i) {
        // Entries fill each row from left to right: with 3 columns, entry 5 goes to column 2, row
        // 1.
        const int col = int(i) % legendCols, row = int(i) / legendCols;
        const int x = margin + col * 190, y = ly + row * 16;
        canvas.Fill(x, y, x + 12, y + 12, legend[i].first);
        // Text at scale 2 is 10 pixels high, so one pixel down centres it on the 12-pixel swatch.
        // A column has 190 - 18 = 172 pixels for the label, enough for 21 characters.
        canvas.Text(x + 18, y + 1, legend[i].second, kText, 2);
    }
    return canvas.Take();
}

// Returns false with `error` set on failure. If the path, the plan or a prop's model fails, `out`
// is left untouched; if only the nav mesh fails, `out` still receives the map without it.
bool MakePlanMap(const std::string& planAssetPath, PlanMapImage& out, std::string& error, int cellPixels) {
    std::string full;
    if (!Assets::ResolveAsset(AssetKind::Plan, planAssetPath, full, error)) return false;
    LevelPlan plan;
    if (!ReadLevelPlan(full, planAssetPath, plan, error)) return false;
    std::vector<std::string> doorNames;
    NavMeshInput input = LevelGeometry::NavInput(plan, doorNames);
    std::vector<PlanMapProp> props;
    for (const LevelProp& prop : plan.props) {
        std::string why;
        std::shared_ptr<const Model> model = Model::Load(prop.model, why);
        if (!model) {
            // The message starts with path, line and column, pointing at the model's place in the
            // plan file.
            error = planAssetPath + ":" + std::to_string(prop.line) + ":" + std::to_string(prop.modelColumn) + ": prop '" + prop.name + "': " + why;
            return false;
        }
        Vec3 mn, mx;
        LevelGeometry::ModelBounds(*model, mn, mx);
        // Each prop has to be added to the input before Build runs below, so that the mesh takes
        // it into account.
        LevelGeometry::AddPropObstacle(input, plan, prop, mn, mx);
        const Vec3 at = prop.PropPosition(mn, mx);
        const Quat turn = AngleAxis(prop.yaw, kUp);
        PlanMapProp p;
        p.floor = prop.floor;
        // The corners go round the model's bounds in order, as DrawPlanMap expects, and are turned
        // by the yaw before being moved into place. The drawn footprint therefore follows a
        // rotated prop instead of its axis-aligned box.
        p.corners[0] = at + turn * Vec3(mn.x, 0.f, mn.z);
        p.corners[1] = at + turn * Vec3(mx.x, 0.f, mn.z);
        p.corners[2] = at + turn * Vec3(mx.x, 0.f, mx.z);
        p.corners[3] = at + turn * Vec3(mn.x, 0.f, mx.z);
        props.push_back(p);
    }
    NavMesh nav;
    const bool built = nav.Build(input, LevelGeometry::NavConfig());
    std::vector<PlanMapPolygon> polys;
    // The corners can be moved out because `nav` is local and is not used again.
    if (built)
        for (NavMesh::Polygon& p : nav.Polygons()) polys.push_back({std::move(p.corners)});
    // Drawing comes before the check on `built`, so a caller can still look at the plan when no
    // mesh came out of it.
    out = DrawPlanMap(plan, props, polys, cellPixels);
    if (!built) {
        error = planAssetPath + ": no navigation mesh could be built";
        return false;
    }
    return true;
}

} // namespace dr
