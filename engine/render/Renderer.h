#pragma once
// The renderer: 3D views of draw items lit for a dark game, a per-camera post pass, 2D user
// interface drawing (rectangles, sprites, fills, text) and screenshots. It knows nothing of the
// scene; callers hand it cameras, meshes, materials and model matrices each frame.
//
// A frame:
//     renderer.BeginFrame(timeSeconds);            // clears the screen
//     renderer.DrawView(camera, items, lighting);  // once per camera, in order
//       (or, with after-render hooks: image = RenderView(...); scratch = ScratchImage(*image);
//        scratch->Blit(*image, effect); PresentView(camera, *scratch);)
//     renderer.DrawRect(...); renderer.DrawText(...);  // user interface, painter's order
//     renderer.EndFrame();                         // finishes the UI; pending screenshot taken
//     context.Present();
// ReadPixels()/SaveScreenshot() read what has been drawn so far this frame; call them after
// EndFrame() and before Present() (after Present the back buffer's content is undefined).
//
// Everything here must be used on the thread owning the RenderContext, and the Renderer (and
// every Mesh/Texture/Shader made with it) must be destroyed before the RenderContext.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/ViewCamera.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderImage.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiDraw.h"

namespace dr {

class RenderContext;
class DebugDraw;

struct DrawItem {
    const Mesh* mesh = nullptr;         // null items are skipped
    const Material* material = nullptr; // null = the magenta fallback
    Mat4 model{1.0f};                   // local -> world
    int layer = 0;                      // 0..31, drawn by cameras whose culling mask has its bit
    // A skinned mesh's joint matrices (model space of the item, at most kMaxSkinJoints), alive
    // until the draw; null for a plain mesh. Drawn through the material's shader with the skinned
    // vertex stage (CreateSkinnedMaterial).
    const Mat4* joints = nullptr;
    int jointCount = 0;
    // Local bounds to cull with instead of the mesh's (a skinned mesh's posed extent).
    bool ownBounds = false;
    Vec3 boundsMin{0.0f}, boundsMax{0.0f};
    // Which passes draw it: the picture (color), and depth only (the flashlight's shadow map, a
    // depth pre-pass). Static geometry is drawn into depth by items merged across looks
    // (depth only, their material null or one giving the cull mode), and its color items skip
    // depth. Both false: not drawn.
    bool color = true;
    bool depth = true;
    // Parts culled one by one (in index order, each starting where the one before ends): only
    // those a view sees are drawn, neighbours in one call. None: the whole mesh, by its bounds.
    const DrawPart* parts = nullptr;
    int partCount = 0;
};

// The skinned vertex stage's joint matrix array size.
inline constexpr int kMaxSkinJoints = 64;

struct RendererOptions {
    // Folder with NAME.vert / NAME.frag pairs (GLSL 330 core); empty: the assets folder's shaders/
    // (Assets::Root()). Shader names are refused when they lead out of it.
    std::string shaderDir;
    // The UI face, a font asset; if it cannot be read, the system font at fontPath, then text is
    // not drawn. Texts may name other faces (TextStyle::font).
    std::string uiFont = "fonts/Cantarell-Regular.otf";
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

// Counts for the last frame (reset by BeginFrame), for debug overlays and tests.
struct FrameStats {
    int views = 0;
    int drawCalls = 0;  // 3D items drawn
    int culled = 0;     // 3D items outside the view or its culling mask
    int uiBatches = 0;  // UI draw calls
    int postPasses = 0; // full-screen passes: presenting views, after-render blits
    int64_t triangles = 0; // triangles of the 3D items drawn
    int debugLines = 0; // overlay lines drawn (DrawDebug), after cutting at the near plane
    int shadowDrawCalls = 0; // items drawn into the flashlight's shadow map
    int shadowMapsDrawn = 0;  // views whose shadow map was drawn again
    int shadowMapsReused = 0; // views whose shadow map was kept (nothing in the cone moved)
    int depthDrawCalls = 0;   // items drawn into a view's depth pre-pass
    int itemLights = 0;       // point lights handed to the drawn items, added up over the items

    // Every draw call the GPU was given this frame.
    int TotalDrawCalls() const { return drawCalls + uiBatches + postPasses + shadowDrawCalls + depthDrawCalls; }
};

class Renderer {
public:
    // Needs the context current. Loads the built-in shaders (lit, copy, ui) from the shader
    // folder; problems are logged and fallbacks used, so this only fails (nullptr) without GL.
    static std::unique_ptr<Renderer> Create(RenderContext& context, const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- resources ----------------------------------------------------------------------------
    // NAME.vert + NAME.frag from the shader folder, compiled once and cached by name. A shader
    // that fails gives the kind's fallback (and logs why).
    std::shared_ptr<Shader> LoadShader(const std::string& name, ShaderKind kind = ShaderKind::Surface);
    // A new material on a cached shader. Shipped shaders and their parameters:
    //   "lit" (Surface, the default): _Color, _Emission, _MainTex (albedo), _NormalTex,
    //       _RoughTex, _NormalStrength (0 without a normal map), _Roughness, _MainTex_ST (uv
    //       scale and offset of all three maps)
    //   "unlit" (Surface): _Color, _MainTex, _MainTex_ST
    //   "scanlines" (Post): _LineWidth, _Hardness, _Speed, _Darkness (see scanlines.frag)
    //   "copy" (Post): none
    // The kind must match how the material is used (DrawItem: Surface; ViewCamera::postMaterial: Post).
    std::shared_ptr<Material> CreateMaterial(const std::string& shaderName = "lit",
                                             ShaderKind kind = ShaderKind::Surface);
    // A new material whose shader is NAME.frag with the skinned vertex stage
    // (assets/shaders/skinned.vert), for DrawItems with joints. Cached per fragment shader.
    std::shared_ptr<Material> CreateSkinnedMaterial(const std::string& shaderName = "lit");
    // A 1x1 white texture (what an empty texture slot samples).
    const std::shared_ptr<Texture>& WhiteTexture() const;

    // --- frame --------------------------------------------------------------------------------
    // Starts a frame: screen-sized viewport, cleared to black. `timeSeconds` feeds _Time. UI
    // drawn before it is dropped.
    void BeginFrame(float timeSeconds);
    // Renders the items the camera sees into an offscreen image (color + depth), then draws it
    // into the camera's viewport through its post material (a plain copy when it has none):
    // RenderView followed by PresentView.
    void DrawView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting);
    // Renders the items the camera sees into an offscreen image the size of the camera's
    // viewport in pixels and returns it (nullptr when the viewport covers no pixel). The image
    // is the renderer's: it is reused by the next view of the same size.
    RenderImage* RenderView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting);
    // A second image of the same size as `like` (an after-render hook's destination), marked
    // not drawn. Its content is left over from earlier use until something is drawn into it.
    RenderImage* ScratchImage(const RenderImage& like);
    // Draws an image into the camera's viewport on the screen through camera.postMaterial.
    void PresentView(const ViewCamera& camera, const RenderImage& image);
    // Draws `source` over all of `destination` through a Post-kind material (null: a copy) and
    // marks the destination drawn. See RenderImage::Blit.
    void Blit(const RenderImage& source, RenderImage& destination, const Material* material = nullptr);
    // Flushes the UI and takes a requested screenshot.
    void EndFrame();
    // The final brightness curve PresentView puts on each view drawn through the copy shader
    // (every view without a post material of its own): out = in^(1 / brightness), per channel.
    // 1 (the default) leaves the image as drawn; held within 0.1..10. The user interface is
    // drawn after it and keeps its colours.
    void SetBrightness(float brightness);
    float Brightness() const;
    // The share of a view's pixels (per side) its 3D picture is drawn at: 0.5..1.0 (held there;
    // 1 for NaN), 1 by default. Below 1 the view is drawn into a smaller image, after-render
    // hooks work on that image, and PresentView stretches it over the viewport (filtered, so it
    // looks softer); the user interface is drawn after it at the screen's full resolution.
    // Takes effect from the next view drawn. See RenderScale.h for picking it from frame times.
    void SetRenderScale(float scale);
    float RenderScale() const;
    // The program's one picker of the render scale from frame times (for "auto").
    RenderScaleGovernor& ScaleGovernor();
    // The ways the renderer saves shading without changing the picture, on by default: a depth
    // pre-pass (the opaque items' depth first, so each pixel is shaded once), opaque items drawn
    // front to back, each item lit only by the point lights that reach its bounds
    // (static batches' cells drawn together while at most 4 reach them), and the flashlight's shadow map kept
    // while the light and everything inside its cone stand still. Off draws as a plain renderer
    // would (grouped by material, every item lit by all of the view's point lights, the shadow
    // map drawn for every view): the reference the pixel tests and benchmarks compare against.
    void SetShadingShortcuts(bool on);
    bool ShadingShortcuts() const;

    // --- user interface (pixels, origin bottom-left) --------------------------------------------
    void DrawRect(const UiRect& rect);
    // Text laid out inside `rect` (see TextStyle). Needs the font; logs once if there is none.
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style);
    // Width/height the text takes at a size; maxWidth > 0 wraps like DrawText does in a rect of
    // that width. 0 x 0 without a font.
    Vec2 MeasureText(std::string_view utf8, float size, float maxWidth = 0.0f, float lineSpacing = 1.0f,
                     std::string_view font = {});
    bool HasFont() const;

    // --- designer overlay ---------------------------------------------------------------------
    // The overlay's lines (screen-space strips `lineWidth` pixels wide) and labels (text of
    // `labelSize` pixels on a dark plate, centred on their point) as seen by `camera`, queued
    // with the user interface: over what is on the screen, under UI drawn after this call. Lines
    // are cut at the camera's near plane; labels behind the camera are skipped. No depth test.
    void DrawDebug(const ViewCamera& camera, const DebugDraw& overlay, float lineWidth = 2.0f, float labelSize = 14.0f);

    // --- read-back ----------------------------------------------------------------------------
    // The screen as drawn so far (UI flushed first), upright (row 0 = top).
    Bitmap ReadPixels();
    // ReadPixels() written as a PNG; false (reason logged) if it cannot be written.
    bool SaveScreenshot(const std::string& path);
    // Asks EndFrame() to save the frame to `path` (the last request of a frame wins).
    void RequestScreenshot(const std::string& path);

    // Waits until the GPU has carried out everything asked of it so far (timing a drawn frame).
    void Finish();

    glm::ivec2 ScreenSize() const;
    const FrameStats& Stats() const;

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr
