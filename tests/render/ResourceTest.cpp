// Shaders (with fallbacks), materials, mesh data, images and screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utility>

#include "tests/support/GlFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// A minimal pair that compiles and links, used as the sound half beside a broken stage. The
// uniform initialisers matter: the material test expects them back as defaults.
const char* kGoodSurfaceVs = "#version 330 core\nlayout(location=0) in vec3 a_Position;\nuniform mat4 u_Model;\n"
                             "uniform mat4 u_ViewProj;\nvoid main(){gl_Position=u_ViewProj*u_Model*vec4(a_Position,1.0);}\n";
// _Gain is declared but main does not read it, so a driver may drop it as inactive; the material
// test still expects its default of 2.
const char* kGoodSurfaceFs = "#version 330 core\nuniform vec4 _Color = vec4(0.25, 0.5, 0.75, 1.0);\n"
                             "uniform float _Gain = 2.0;\nout vec4 o;\nvoid main(){o=_Color;}\n";

// A vertex and fragment source that cannot become a program, with a piece of the message the log
// must hold for it.
struct BrokenShader {
    const char* name;
    std::string vs;
    std::string fs;
    const char* expectInLog;
};
void PrintTo(const BrokenShader& c, std::ostream* os) { *os << c.name; }

class ShaderFallbackTest : public RenderTest, public ::testing::WithParamInterface<BrokenShader> {};

// A failed build still has to give a usable shader, so callers need no null check. The box sits
// straight ahead of the default camera and covers the middle of the screen, so the centre pixel
// shows the fallback's colour.
TEST_P(ShaderFallbackTest, BadShaderLogsAndDrawsMagenta)
{
    const BrokenShader& c = GetParam();
    auto shader = Shader::FromSource(c.name, c.vs, c.fs, ShaderKind::Surface);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->IsFallback());
    EXPECT_TRUE(Log::Contains(std::string("Shader '") + c.name + "'")) << "the log names the shader";
    EXPECT_TRUE(Log::Contains(c.expectInLog));

    auto mesh = Mesh::Create(MeshData::Box(Vec3(1)));
    Material material(shader);
    ViewCamera cam;
    R().BeginFrame(0.0f);
    R().DrawView(cam, std::vector<DrawItem>{{mesh.get(), &material, Compose(Vec3(0, 0, 3), kIdentity, Vec3(1)), 0}}, Lighting{});
    R().EndFrame();
    EXPECT_EQ(R().ReadPixels().AtBottomLeft(kShotWidth / 2, kShotHeight / 2), glm::u8vec4(255, 0, 255, 255));
}

// One case for each stage at which a build can fail. The first uses an undeclared name, the second
// lacks a semicolon, and the third compiles in both stages but has no main, so the fault appears
// at linking.
INSTANTIATE_TEST_SUITE_P(
    Failures, ShaderFallbackTest,
    ::testing::Values(BrokenShader{"broken_fragment", kGoodSurfaceVs, "#version 330 core\nout vec4 o;\nvoid main(){o=nope;}\n",
                                   "fragment stage does not compile"},
                      BrokenShader{"broken_vertex", "#version 330 core\nvoid main(){gl_Position=vec4(1.0)\n}\n",
                                   kGoodSurfaceFs, "vertex stage does not compile"},
                      BrokenShader{"no_main", kGoodSurfaceVs,
                                   "#version 330 core\nout vec4 o;\nvoid notMain(){o=vec4(1.0);}\n",
                                   "does not link"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is handled like a broken one, and the fallback depends on the kind asked for: a
// post pass must still pass the picture through.
TEST_F(RenderTest, MissingShaderFileFallsBack)
{
    auto shader = R().LoadShader("no_such_shader");
    EXPECT_TRUE(shader->IsFallback());
    EXPECT_TRUE(Log::Contains("no_such_shader.frag"));
    auto post = R().LoadShader("no_such_post", ShaderKind::Post);
    EXPECT_TRUE(post->IsFallback());
    EXPECT_EQ(post->Kind(), ShaderKind::Post) << "a post pass falls back to a copy, not magenta";
}

// The surface fallback is built once for a renderer, not once per view: each view asks for it
// (for items without a material), and a fallback nobody held was compiled and linked again each
// frame (on WebGL a blocking shader compile in every drawn frame).
TEST_F(RenderTest, SurfaceFallbackOutlivesAView)
{
    auto mesh = Mesh::Create(MeshData::Box(Vec3(1)));
    Material material(R().LoadShader("lit"));
    for (int frame = 0; frame < 2; ++frame) {
        R().BeginFrame(0.0f);
        R().DrawView(ViewCamera{}, std::vector<DrawItem>{{mesh.get(), &material, Compose(Vec3(0, 0, 3), kIdentity, Vec3(1)), 0}}, Lighting{});
        R().EndFrame();
    }
    // A weak pointer, so that the test does not keep the fallback alive itself. The shared pointer
    // returned here dies at the end of the statement, so the weak one stays valid just if
    // something else holds the shader.
    const std::weak_ptr<Shader> fallback = Shader::Fallback(ShaderKind::Surface);
    EXPECT_FALSE(fallback.expired()) << "nothing holds the surface fallback between views";
    // Kept as an address to compare with later; holding a shared pointer here would hide a
    // fallback that is dropped between views.
    const Shader* before = fallback.lock().get();
    R().BeginFrame(0.0f);
    R().DrawView(ViewCamera{}, std::vector<DrawItem>{{mesh.get(), &material, Compose(Vec3(0, 0, 3), kIdentity, Vec3(1)), 0}}, Lighting{});
    R().EndFrame();
    EXPECT_EQ(Shader::Fallback(ShaderKind::Surface).get(), before) << "a view built the fallback again";
}

// Every stage is read the same checked way: a FIFO, device or folder where a stage should be
// falls back at once (a FIFO vertex stage used to block the renderer's start for ever).
TEST_F(RenderTest, SpecialFilesAsShaderStagesFallBackWithoutBlocking)
{
    TempFolder dir{"darkroom-shader-files"};
    const std::string vert = dir.Write("good.vert", kGoodSurfaceVs).string();
    const std::string frag = dir.Write("good.frag", kGoodSurfaceFs).string();
    // Nothing ever opens the other end of these pipes, so a plain blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.vert").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.frag").c_str(), 0600), 0);
    dir.MakeFolder("folder.vert");
    // Each row pairs one bad stage with a good one, so the logged reason must come from the bad
    // file.
    const struct {
        const char* label;
        std::string vertex, fragment;
        const char* reason;
    } rows[] = {
        {"FifoVertex", (dir / "pipe.vert").string(), frag, "is not a regular file"},
        {"FifoFragment", vert, (dir / "pipe.frag").string(), "is not a regular file"},
        {"DeviceVertex", "/dev/zero", frag, "is not a regular file"},
        {"FolderVertex", (dir / "folder.vert").string(), frag, "is a folder"},
        {"MissingVertex", (dir / "none.vert").string(), frag, "does not exist"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        // Several rows expect the same reason, so the log is emptied for each; otherwise an
        // earlier row's message would satisfy a later one.
        Log::ClearHistory();
        auto shader = Shader::FromFiles(r.label, r.vertex, r.fragment, ShaderKind::Surface);
        ASSERT_TRUE(shader);
        EXPECT_TRUE(shader->IsFallback());
        EXPECT_TRUE(Log::Contains(r.reason)) << testing::PrintToString(Log::History());
    }
    // The counter-check: the same two good files together do build, so the fallbacks above come
    // from the replaced stage and not from these sources.
    EXPECT_FALSE(Shader::FromFiles("good", vert, frag, ShaderKind::Surface)->IsFallback());
}

// A material name from a scene never reads a file outside the shader folder.
TEST_F(RenderTest, ShaderNamesThatLeaveTheShaderFolderFallBack)
{
    // The NUL row passes its length of 5 explicitly. Without it the string would end at the NUL
    // and become "lit", a built-in shader that loads, and the row would test nothing.
    const struct {
        const char* label;
        std::string name;
        const char* reason;
    } rows[] = {
        {"DotDot", "../scenes/Start", "climbs out with '..'"},
        {"DotDotDeeper", "x/../../../CMakeLists", "climbs out with '..'"},
        {"Absolute", "/etc/passwd", "is absolute"},
        {"Backslash", "..\\scenes\\Start", "backslash"},
        {"Nul", std::string("lit\0x", 5), "NUL"},
        {"Empty", "", "is empty"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        Log::ClearHistory();
        auto shader = R().LoadShader(r.name);
        EXPECT_TRUE(shader->IsFallback());
        EXPECT_TRUE(Log::Contains(r.reason)) << testing::PrintToString(Log::History());
    }
}

TEST_F(RenderTest, BuiltInShadersCompile)
{
    // The kind is given with each name because surface, post and UI shaders are loaded as
    // different kinds.
    for (auto [name, kind] : {std::pair{"lit", ShaderKind::Surface}, {"unlit", ShaderKind::Surface},
                              {"copy", ShaderKind::Post}, {"scanlines", ShaderKind::Post}, {"ui", ShaderKind::Ui}})
        EXPECT_FALSE(R().LoadShader(name, kind)->IsFallback()) << name;
    EXPECT_EQ(R().LoadShader("lit"), R().LoadShader("lit")) << "cached by name";
}

// A lookup goes through three levels: the value set on the material, then the shader's own
// default, then the fallback argument of the call. Has answers for the first level alone, so
// _Color is readable through its default while Has says false.
TEST_F(RenderTest, MaterialParametersFallBackToShaderDefaults)
{
    auto shader = Shader::FromSource("params", kGoodSurfaceVs, kGoodSurfaceFs, ShaderKind::Surface);
    ASSERT_FALSE(shader->IsFallback());
    Material m(shader);
    EXPECT_FLOAT_EQ(m.GetFloat("_Gain"), 2.0f);
    EXPECT_EQ(m.GetVector("_Color"), Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_FLOAT_EQ(m.GetFloat("_Unknown", 9.0f), 9.0f);
    m.SetFloat("_Gain", 3.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Gain"), 3.0f);
    EXPECT_TRUE(m.Has("_Gain"));
    EXPECT_FALSE(m.Has("_Color"));
    ASSERT_NE(shader->FindParam("_Color"), nullptr);
    EXPECT_EQ(shader->FindParam("_Color")->type, ShaderParamType::Vec4);
}

TEST_F(RenderTest, MaterialValuesDoNotLeakBetweenMaterialsOfOneShader)
{
    // Two materials share the unlit shader; the second sets nothing, so it must get the default
    // white, not the first one's red.
    auto mesh = Mesh::Create(MeshData::Box(Vec3(1)));
    auto red = R().CreateMaterial("unlit");
    red->SetColor("_Color", Color(1, 0, 0, 1));
    auto plain = R().CreateMaterial("unlit");
    ViewCamera cam;
    std::vector<DrawItem> items{{mesh.get(), red.get(), Compose(Vec3(-1, 0, 4), kIdentity, Vec3(1)), 0},
                                {mesh.get(), plain.get(), Compose(Vec3(1, 0, 4), kIdentity, Vec3(1)), 0}};
    R().BeginFrame(0.0f);
    R().DrawView(cam, items, Lighting{});
    R().EndFrame();
    const Bitmap img = R().ReadPixels();
    // The boxes are one unit deep and centred at z 4, so their near faces lie at z 3.5. Projecting
    // the middle of each face gives a pixel well inside the box, whatever the camera's field of
    // view makes of its size.
    const Vec3 left = WorldToScreen(cam, Vec3(-1, 0, 3.5f), {img.width, img.height});
    const Vec3 right = WorldToScreen(cam, Vec3(1, 0, 3.5f), {img.width, img.height});
    EXPECT_EQ(img.AtBottomLeft(int(left.x), int(left.y)), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(img.AtBottomLeft(int(right.x), int(right.y)), glm::u8vec4(255, 255, 255, 255));
}

// Mesh data with one fault, and the piece of text that Problem must contain for it. Sound data
// gives an empty text.
struct BadMesh {
    const char* name;
    MeshData data;
    const char* problem;
};
void PrintTo(const BadMesh& c, std::ostream* os) { *os << c.name; }

class MeshDataTest : public ::testing::TestWithParam<BadMesh> {};

TEST_P(MeshDataTest, ProblemsAreNamed)
{
    const BadMesh& c = GetParam();
    EXPECT_NE(c.data.Problem().find(c.problem), std::string::npos) << c.data.Problem();
}

// The smallest sound mesh: three vertices, one triangle, no normals or uvs. The table rows below
// spoil one thing each in their own copy.
MeshData Triangle()
{
    MeshData m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    m.indices = {0, 1, 2};
    return m;
}

// The lambdas run at once and build a spoiled triangle in place. Each fault stands alone: index 7
// keeps the count at three, while the fourth index is 0, which is in range, so just the count is
// wrong. One normal or uv for three vertices must be refused, since these lists run parallel to
// the positions.
INSTANTIATE_TEST_SUITE_P(MeshProblems, MeshDataTest,
                         ::testing::Values(BadMesh{"Empty", MeshData{}, "no vertices"},
                                           BadMesh{"IndexPastEnd", [] { auto m = Triangle(); m.indices[2] = 7; return m; }(), "past the 3"},
                                           BadMesh{"NotTriangles", [] { auto m = Triangle(); m.indices.push_back(0); return m; }(), "multiple of 3"},
                                           BadMesh{"NormalCount", [] { auto m = Triangle(); m.normals = {{0, 0, 1}}; return m; }(), "1 normals for 3"},
                                           BadMesh{"UvCount", [] { auto m = Triangle(); m.uvs = {{0, 0}}; return m; }(), "1 uvs for 3"},
                                           BadMesh{"NotFinite", [] { auto m = Triangle(); m.positions[1].y = NAN; return m; }(), "not finite"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshData, GeneratorsWindClockwiseWithOutwardNormals)
{
    // Recomputing normals from the winding must give back the stated outward normals.
    const std::pair<const char*, MeshData> generated[] = {
        {"box", MeshData::Box(Vec3(1, 2, 3))}, {"plane", MeshData::Plane(Vec2(2, 4))}, {"quad", MeshData::Quad(Vec2(1, 1))}};
    // The binding copies the pair, so ComputeNormals can overwrite m although the table is const.
    for (auto [name, m] : generated) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m.Problem().empty());
        const auto stated = m.normals;
        m.ComputeNormals();
        // Both normals have unit length, so a dot product of 1 means the same direction; a face
        // wound the wrong way would give -1.
        for (size_t i = 0; i < stated.size(); ++i) EXPECT_NEAR(glm::dot(stated[i], m.normals[i]), 1.0f, 1e-5f);
    }
    // The box is centred on the origin, so a corner's position is also its direction from the
    // centre and must lean the same way as its outward normal.
    const MeshData box = MeshData::Box(Vec3(2));
    for (size_t i = 0; i < box.positions.size(); ++i)
        EXPECT_GT(glm::dot(box.normals[i], box.positions[i]), 0.0f) << "points away from the centre";
    EXPECT_EQ(MeshData::Plane(Vec2(1)).normals[0], kUp);
    EXPECT_EQ(MeshData::Quad(Vec2(1)).normals[0], -kForward);
}

TEST(MeshData, AppendedPartsKeepTheirPoseAndFlippingTurnsTheNormals)
{
    MeshData m = MeshData::Quad(Vec2(1));
    // Appended indices must be moved past the vertices already there: the second quad's last index
    // 3 becomes 3 + 4 = 7. Normals are turned by the pose as well, so half a turn about the up
    // axis takes the quad's -Z normal to +Z.
    m.Append(MeshData::Quad(Vec2(1)), Compose(Vec3(0, 0, 5), AngleAxis(180.0f, kUp), Vec3(1)));
    ASSERT_TRUE(m.Problem().empty());
    EXPECT_EQ(m.positions.size(), 8u);
    EXPECT_EQ(m.indices.back(), 7u);
    EXPECT_NEAR(m.normals[4].z, 1.0f, 1e-5f) << "turned round, the second quad faces +Z";
    // Flipping has to change both the index order and the stored normals. The first check sees the
    // normals turn from -Z to +Z; recomputing them from the winding then shows that the triangles
    // turned too.
    m.FlipWinding();
    EXPECT_EQ(m.normals[0], kForward);
    m.ComputeNormals();
    EXPECT_NEAR(m.normals[0].z, 1.0f, 1e-5f) << "winding and normals still agree";
}

TEST_F(RenderTest, BadMeshIsRefusedWithAMessage)
{
    EXPECT_EQ(Mesh::Create(MeshData{}, "empty_thing"), nullptr);
    EXPECT_TRUE(Log::Contains("Mesh 'empty_thing': no vertices"));
    // Six faces of two triangles make 6 * 2 * 3 = 36 indices, and a box of size (2, 4, 6) about
    // the origin reaches half of that, (1, 2, 3).
    auto ok = Mesh::Create(MeshData::Box(Vec3(2, 4, 6)));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->IndexCount(), 36);
    EXPECT_EQ(ok->BoundsMax(), Vec3(1, 2, 3));
}

TEST_F(RenderTest, ScreenshotIsAnUprightPngOfTheScreen)
{
    TempFolder dir("darkroom-render");
    const std::string path = (dir / "shot.png").string();
    R().BeginFrame(0.0f);
    // UI rectangles count y from the bottom, so a 20-pixel square starting 20 below the full
    // height touches the top-left corner.
    const UiRect topLeft = UiRect::Solid({0, kShotHeight - 20.0f, 20, 20}, Color(1, 0, 0, 1));
    R().DrawRect(topLeft);
    // The request is made inside the frame, and the file is expected to be there once EndFrame
    // returns.
    R().RequestScreenshot(path);
    R().EndFrame();
    auto img = Bitmap::Load(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, kShotWidth);
    EXPECT_EQ(img->height, kShotHeight);
    EXPECT_EQ(img->At(5, 5), glm::u8vec4(255, 0, 0, 255)) << "the top-left of the PNG";
    // At counts rows from the top, so this is the bottom-left corner. Red here would mean that the
    // picture was saved upside down.
    EXPECT_EQ(img->At(5, kShotHeight - 5).x, 0);
    EXPECT_EQ(R().ReadPixels().pixels, img->pixels);
}

// The folder does not exist, so the write cannot succeed; the caller gets false and the log names
// the path.
TEST_F(RenderTest, UnwritableScreenshotPathIsLogged)
{
    R().BeginFrame(0.0f);
    EXPECT_FALSE(R().SaveScreenshot("/nonexistent-folder/x/shot.png"));
    EXPECT_TRUE(Log::Contains("/nonexistent-folder/x/shot.png"));
}

// Three ways to fail: a missing file, a file that is not a picture, and a bitmap without pixels to
// write. Each must come back as a false result and not as a crash.
TEST(ImageFiles, BadFilesAreReportedNotFatal)
{
    Log::ClearHistory();
    EXPECT_FALSE(Bitmap::Load("/nonexistent/picture.png"));
    EXPECT_TRUE(Log::Contains("/nonexistent/picture.png"));
    TempFolder dir("darkroom-render");
    EXPECT_FALSE(Bitmap::Load(dir.Write("junk.png", "this is not a png").string()));
    EXPECT_FALSE(Bitmap{}.WritePng((dir / "empty.png").string()));
}

TEST(ImageFiles, PngRoundTripKeepsPixelsAndRowOrder)
{
    Bitmap img = Bitmap::Filled(3, 2, Color(0, 0, 1, 1));
    // The first byte is the red of the top-left pixel, so that pixel turns from blue to (255, 0,
    // 255). One odd pixel in a corner is enough to reveal swapped rows or channels.
    img.pixels[0] = 255; // top-left red channel
    TempFolder dir("darkroom-render");
    const std::string path = (dir / "roundtrip.png").string();
    ASSERT_TRUE(img.WritePng(path));
    auto back = Bitmap::Load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, img.pixels);
    EXPECT_EQ(back->At(0, 0), glm::u8vec4(255, 0, 255, 255));
    // With two rows, row 1 from the bottom is row 0 from the top, so both calls read the marked
    // pixel. After FlipRows it has moved to the lower row, At(0, 1).
    EXPECT_EQ(back->AtBottomLeft(0, 1), back->At(0, 0));
    back->FlipRows();
    EXPECT_EQ(back->At(0, 1), glm::u8vec4(255, 0, 255, 255));
}

} // namespace
} // namespace dr::test
