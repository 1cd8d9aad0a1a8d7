// The generated floor, wall, ceiling and door-frame meshes are closed, face into the building and carry no
// hidden or outside faces. Checked on the shipped level and on small plans that hold the
// awkward cases (crawl spaces, narrow doors next to crawl spaces, ragged outlines).
#include "tests/level/LevelTestUtil.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace dr::test {
namespace {

struct GeometryCase {
    const char* name;
    const char* text; // nullptr: the shipped level1.plan
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

const GeometryCase kGeometryCases[] = {
    {"Level1", nullptr},
    {"OneRoom", "grid:\n#####\n#.s.#\n#####\nlegend:\nmark s: player_start\n"},
    // A full-width door and a narrow one, both opening onto a crawl space; a ragged outline.
    {"DoorsOntoCrawl",
     "cell: 1.5\n"
     "grid:\n"
     "  #####\n"
     "  #.s.#\n"
     "###E#D#\n"
     "#,,,,,#\n"
     "#######\n"
     "legend:\n"
     "door E: plain\n"
     "door D: narrow width 1\n"
     "mark s: player_start\n"},
    // A narrow door between two full-height rooms, passage along X; raised floor.
    {"NarrowDoorAlongX",
     "floor: 5\nceiling: 2.5\ndoor_height: 2\n"
     "grid:\n"
     "#######\n"
     "#s.N..#\n"
     "#######\n"
     "legend:\n"
     "door N: narrow width 0.8\n"
     "mark s: player_start\n"},
};

class LevelGeometryTest : public ::testing::TestWithParam<GeometryCase> {
protected:
    void SetUp() override {
        std::string error;
        if (GetParam().text) {
            ASSERT_TRUE(ParseLevelPlan(GetParam().text, GetParam().name, m_plan, error)) << error;
        } else {
            ASSERT_TRUE(LoadLevelPlan(Level1Path(), m_plan, error)) << error;
        }
    }

    // True where a player could stand: inside a walkable cell, between floor and ceiling, and
    // not inside a narrow door's jambs.
    bool IsOpen(const Vec3& p) const {
        int c = 0, r = 0;
        if (!m_plan.CellOf(p, c, r) || !m_plan.IsWalkable(c, r)) return false;
        if (p.y <= m_plan.floorY || p.y >= m_plan.CeilingAt(c, r)) return false;
        for (const DoorOpening& d : m_plan.doors) {
            if (d.column != c || d.row != r) continue;
            float across = d.axis == DoorAxis::Z ? p.x - d.centre.x : p.z - d.centre.z;
            if (std::abs(across) >= d.width * 0.5f) return false;
        }
        return true;
    }

    const DoorOpening* DoorAt(int c, int r) const {
        for (const DoorOpening& d : m_plan.doors)
            if (d.column == c && d.row == r) return &d;
        return nullptr;
    }

    // Several meshes as one, for nearest-hit casts.
    static LevelMesh Joined(std::initializer_list<const LevelMesh*> meshes) {
        LevelMesh all;
        for (const LevelMesh* mesh : meshes) {
            auto base = static_cast<uint32_t>(all.positions.size());
            all.positions.insert(all.positions.end(), mesh->positions.begin(), mesh->positions.end());
            all.normals.insert(all.normals.end(), mesh->normals.begin(), mesh->normals.end());
            for (uint32_t i : mesh->indices) all.indices.push_back(base + i);
        }
        return all;
    }

    LevelPlan m_plan;
};

TEST_P(LevelGeometryTest, MeshesAreWellFormedWithWindingAlongNormalsAndWorldUvs) {
    for (const LevelMesh* mesh : {&m_plan.floor, &m_plan.walls, &m_plan.ceiling, &m_plan.doorFrames}) {
        ASSERT_EQ(mesh->positions.size(), mesh->normals.size());
        ASSERT_EQ(mesh->positions.size(), mesh->uvs.size());
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        if (mesh != &m_plan.doorFrames) {
            ASSERT_GT(mesh->TriangleCount(), 0u); // a plan without narrow doors has no frames
        }
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            for (size_t k = 0; k < 3; ++k) ASSERT_LT(mesh->indices[i + k], mesh->positions.size());
            const Vec3& a = mesh->positions[mesh->indices[i]];
            const Vec3& b = mesh->positions[mesh->indices[i + 1]];
            const Vec3& c = mesh->positions[mesh->indices[i + 2]];
            Vec3 cross = glm::cross(b - a, c - a);
            ASSERT_GT(glm::length(cross), 1e-6f) << "degenerate triangle " << i / 3;
            Vec3 n = mesh->normals[mesh->indices[i]];
            EXPECT_NEAR(glm::dot(glm::normalize(cross), n), 1.f, 1e-4f) << "triangle " << i / 3;
        }
    }
    for (size_t i = 0; i < m_plan.floor.positions.size(); ++i) {
        const Vec3& p = m_plan.floor.positions[i];
        EXPECT_FLOAT_EQ(p.y, m_plan.floorY);
        EXPECT_EQ(m_plan.floor.normals[i], kUp);
        EXPECT_EQ(m_plan.floor.uvs[i], Vec2(p.x, p.z));
    }
    for (const Vec3& n : m_plan.ceiling.normals) EXPECT_EQ(n, -kUp);
    for (size_t i = 0; i < m_plan.walls.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(m_plan.walls.uvs[i].y, m_plan.walls.positions[i].y);
        EXPECT_FLOAT_EQ(m_plan.walls.normals[i].y, 0.f);
    }
}

// Every face has open space in front of it and none behind it: no faces between two solid
// cells, none outside the building, none facing away from the room.
TEST_P(LevelGeometryTest, EveryFaceHasOpenSpaceInFrontAndNoneBehind) {
    const float eps = 1e-3f;
    for (const LevelMesh* mesh : {&m_plan.floor, &m_plan.walls, &m_plan.ceiling, &m_plan.doorFrames}) {
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            Vec3 centroid = (mesh->positions[mesh->indices[i]] + mesh->positions[mesh->indices[i + 1]] +
                             mesh->positions[mesh->indices[i + 2]]) / 3.f;
            Vec3 n = mesh->normals[mesh->indices[i]];
            EXPECT_TRUE(IsOpen(centroid + n * eps)) << "nothing in front of triangle at " << centroid.x << "," << centroid.y << "," << centroid.z;
            EXPECT_FALSE(IsOpen(centroid - n * eps)) << "open space behind triangle at " << centroid.x << "," << centroid.y << "," << centroid.z;
        }
    }
}

// From the middle of every walkable cell, at low, middle and high points below its ceiling,
// a level ray in each direction meets a wall face turned toward it exactly where the open
// space ends: solid cells, lower ceilings (the wall above a crawl opening), lintels and jambs.
TEST_P(LevelGeometryTest, LevelRaysMeetTheWallWhereOpenSpaceEnds) {
    const float cs = m_plan.cellSize;
    struct Dir { int dc, dr; Vec3 v; };
    const Dir dirs[] = {{0, -1, kForward}, {1, 0, kRight}, {0, 1, -kForward}, {-1, 0, -kRight}};
    const LevelMesh sides = Joined({&m_plan.walls, &m_plan.doorFrames}); // jambs' inner faces are the frame's
    int rays = 0;
    for (int r = 0; r < m_plan.rows; ++r)
        for (int c = 0; c < m_plan.columns; ++c) {
            if (!m_plan.IsWalkable(c, r)) continue;
            float ceilingAbove = m_plan.CeilingAt(c, r) - m_plan.floorY;
            for (float f : {0.1f, 0.5f, 0.95f}) {
                Vec3 origin = m_plan.CellCentre(c, r) + Vec3(0.f, f * ceilingAbove, 0.f);
                for (const Dir& d : dirs) {
                    float expected = 0.f;
                    const DoorOpening* door = DoorAt(c, r);
                    bool across = door && (door->axis == DoorAxis::Z) == (d.dc != 0);
                    if (across && door->width < cs) {
                        expected = door->width * 0.5f;
                    } else {
                        int k = 1;
                        while (m_plan.IsWalkable(c + d.dc * k, r + d.dr * k) && m_plan.CeilingAt(c + d.dc * k, r + d.dr * k) > origin.y) ++k;
                        expected = (static_cast<float>(k) - 0.5f) * cs;
                    }
                    RayHit hit = CastRay(sides, origin, d.v);
                    ++rays;
                    ASSERT_NEAR(hit.distance, expected, 1e-3f)
                        << "from cell " << c << "," << r << " at height " << origin.y << " toward " << d.v.x << "," << d.v.z;
                    EXPECT_LT(glm::dot(hit.normal, d.v), -0.99f) << "the wall met from cell " << c << "," << r << " faces away";
                }
            }
        }
    EXPECT_GT(rays, 0);
}

// Watertight: from points all over the open space, rays in tilted directions always stay in
// open space and then meet a face turned toward them. A hole (a missing jamb, step or wall
// face) lets a ray pass into solid and on to nothing or to the back of a face.
TEST_P(LevelGeometryTest, RaysFromOpenSpaceNeverLeaveItUnseen) {
    LevelMesh all;
    for (const LevelMesh* mesh : {&m_plan.floor, &m_plan.walls, &m_plan.ceiling, &m_plan.doorFrames}) {
        auto base = static_cast<uint32_t>(all.positions.size());
        all.positions.insert(all.positions.end(), mesh->positions.begin(), mesh->positions.end());
        all.normals.insert(all.normals.end(), mesh->normals.begin(), mesh->normals.end());
        for (uint32_t i : mesh->indices) all.indices.push_back(base + i);
    }
    // Off-axis so rays do not run exactly along faces.
    std::vector<Vec3> dirs;
    for (Vec3 d : {Vec3(1, 0.11f, 0.31f), Vec3(-1, 0.07f, -0.23f), Vec3(0.29f, -0.13f, 1), Vec3(-0.37f, 0.09f, -1),
                   Vec3(1, 0.4f, 0.93f), Vec3(-1, -0.3f, 0.87f), Vec3(0.91f, 0.2f, -1), Vec3(-1, 0.5f, -0.83f),
                   Vec3(0.13f, 1, 0.21f), Vec3(-0.17f, -1, 0.11f), Vec3(1, -0.05f, 0.02f), Vec3(0.03f, 0.04f, -1)})
        dirs.push_back(glm::normalize(d));
    const float cs = m_plan.cellSize;
    int rays = 0;
    for (int r = 0; r < m_plan.rows; ++r)
        for (int c = 0; c < m_plan.columns; ++c) {
            if (!m_plan.IsWalkable(c, r)) continue;
            float clearance = m_plan.CeilingAt(c, r) - m_plan.floorY;
            for (Vec2 off : {Vec2(0.f), Vec2(-0.42f, -0.42f), Vec2(0.42f, 0.38f), Vec2(-0.44f, 0.39f), Vec2(0.43f, -0.41f)})
                for (float f : {0.15f, 0.85f}) {
                    Vec3 origin = m_plan.CellCentre(c, r) + Vec3(off.x * cs, f * clearance, off.y * cs);
                    if (!IsOpen(origin)) continue; // inside a narrow door's jamb
                    for (const Vec3& d : dirs) {
                        ++rays;
                        RayHit hit = CastRay(all, origin, d);
                        ASSERT_TRUE(std::isfinite(hit.distance)) << "ray from " << origin.x << "," << origin.y << "," << origin.z << " escapes";
                        ASSERT_LT(glm::dot(hit.normal, d), 0.f) << "ray from " << origin.x << "," << origin.y << "," << origin.z << " toward " << d.x << "," << d.y << "," << d.z << " meets a back face at " << hit.distance << " normal " << hit.normal.x << "," << hit.normal.y << "," << hit.normal.z;
                        for (float s : {0.2f, 0.4f, 0.6f, 0.8f, 0.97f})
                            ASSERT_TRUE(IsOpen(origin + d * (hit.distance * s)))
                                << "ray from " << origin.x << "," << origin.y << "," << origin.z << " passes through solid";
                    }
                }
        }
    EXPECT_GT(rays, 0);
}

// Every walkable cell has its floor below and its own ceiling (crawl, lintel or full) above.
TEST_P(LevelGeometryTest, EveryWalkableCellHasFloorBelowAndItsCeilingAbove) {
    const TriangleSoup soup = m_plan.ColliderSoup();
    LevelMesh all; // the soup as a mesh with no normals, for the nearest-hit cast
    all.positions = soup.vertices;
    all.normals.assign(soup.vertices.size(), Vec3(0.f));
    all.indices = soup.indices;
    const LevelMesh overhead = Joined({&m_plan.ceiling, &m_plan.doorFrames}); // a lintel's underside is the frame's
    for (int r = 0; r < m_plan.rows; ++r)
        for (int c = 0; c < m_plan.columns; ++c) {
            if (!m_plan.IsWalkable(c, r)) continue;
            Vec3 centre = m_plan.CellCentre(c, r);
            Vec3 low = centre + Vec3(0.f, 0.05f, 0.f);
            RayHit up = CastRay(overhead, low, kUp);
            EXPECT_NEAR(low.y + up.distance, m_plan.CeilingAt(c, r), 1e-4f) << "cell " << c << "," << r;
            EXPECT_NEAR(CastRay(all, low, kUp).distance, up.distance, 1e-4f) << "something below the ceiling at " << c << "," << r;
            RayHit down = CastRay(m_plan.floor, low, -kUp);
            EXPECT_NEAR(down.distance, 0.05f, 1e-4f) << "cell " << c << "," << r;
        }
}

TEST_P(LevelGeometryTest, ColliderAndNavSourcesCarryEveryTriangle) {
    const size_t total = m_plan.floor.TriangleCount() + m_plan.walls.TriangleCount() + m_plan.ceiling.TriangleCount() +
                         m_plan.doorFrames.TriangleCount();
    TriangleSoup soup = m_plan.ColliderSoup();
    EXPECT_EQ(soup.TriangleCount(), total);
    for (uint32_t i : soup.indices) ASSERT_LT(i, soup.vertices.size());

    NavSource nav = m_plan.BuildNavSource();
    ASSERT_EQ(nav.walkable.size(), total);
    size_t walkable = 0;
    for (size_t t = 0; t < nav.walkable.size(); ++t) {
        if (!nav.walkable[t]) continue;
        ++walkable;
        for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(nav.geometry.vertices[nav.geometry.indices[t * 3 + k]].y, m_plan.floorY);
    }
    EXPECT_EQ(walkable, m_plan.floor.TriangleCount());
    EXPECT_EQ(nav.doors.size(), m_plan.doors.size());
}

// The frames hold each narrow door's lintel underside and the two jamb faces toward its opening,
// inside its cell, and nothing else; the walls keep none of them.
TEST_P(LevelGeometryTest, DoorFramesAreTheNarrowDoorsJambsAndLintels) {
    size_t narrow = 0;
    for (const DoorOpening& d : m_plan.doors) narrow += d.width < m_plan.cellSize - 1e-4f;
    EXPECT_EQ(m_plan.doorFrames.TriangleCount(), narrow * 6);
    auto inNarrowDoor = [&](const Vec3& p) {
        for (const DoorOpening& d : m_plan.doors) {
            if (d.width >= m_plan.cellSize - 1e-4f) continue;
            const float across = d.axis == DoorAxis::Z ? p.x - d.centre.x : p.z - d.centre.z;
            const float along = d.axis == DoorAxis::Z ? p.z - d.centre.z : p.x - d.centre.x;
            if (std::abs(across) <= d.width * 0.5f + 1e-4f && std::abs(along) < m_plan.cellSize * 0.5f - 1e-3f && p.y <= d.boundsMax.y + 1e-4f)
                return true;
        }
        return false;
    };
    for (const LevelMesh* mesh : {&m_plan.doorFrames, &m_plan.walls}) {
        const bool frames = mesh == &m_plan.doorFrames;
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const Vec3 centroid = (mesh->positions[mesh->indices[i]] + mesh->positions[mesh->indices[i + 1]] +
                                   mesh->positions[mesh->indices[i + 2]]) / 3.f;
            EXPECT_EQ(inNarrowDoor(centroid), frames) << (frames ? "frame" : "wall") << " triangle at " << centroid.x << ","
                                                      << centroid.y << "," << centroid.z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, LevelGeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Merging: a plain room is one floor quad, one ceiling quad and one quad per wall side.
TEST(LevelGeometryMergeTest, PlainRoomIsSixQuads) {
    LevelPlan plan = ParseOrFail("grid:\n######\n#.s..#\n#....#\n######\nlegend:\nmark s: player_start\n");
    EXPECT_EQ(plan.floor.TriangleCount(), 2u);
    EXPECT_EQ(plan.ceiling.TriangleCount(), 2u);
    EXPECT_EQ(plan.walls.TriangleCount(), 8u);
}

} // namespace
} // namespace dr::test
