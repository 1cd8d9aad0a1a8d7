#include "engine/scene/RenderSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/SceneLighting.h"
#include "engine/ui/Ui.h"

namespace dr {

namespace {

// Turns every triangle to face along its corners' normals (the renderer's front face is
// clockwise seen from the front, see Mesh.h); data without normals gets them from its winding.
MeshData Oriented(const MeshData& in) {
    MeshData out = in;
    if (out.normals.size() != out.positions.size()) {
        out.normals.clear();
        return out; // Mesh::Create computes them from the winding
    }
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
        const uint32_t a = out.indices[t], b = out.indices[t + 1], c = out.indices[t + 2];
        if (a >= out.positions.size() || b >= out.positions.size() || c >= out.positions.size()) continue;
        const Vec3 face = glm::cross(out.positions[b] - out.positions[a], out.positions[c] - out.positions[a]);
        const Vec3 normal = out.normals[a] + out.normals[b] + out.normals[c];
        if (glm::dot(face, normal) < 0.f) std::swap(out.indices[t + 1], out.indices[t + 2]);
    }
    return out;
}

FillMethod ToFill(Image::FillMethod m) {
    switch (m) {
    case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
    case Image::FillMethod::Vertical: return FillMethod::Vertical;
    case Image::FillMethod::Radial: return FillMethod::Radial;
    default: return FillMethod::None;
    }
}

TextAlign ToAlign(Text::Align a) {
    switch (a) {
    case Text::Align::Centre: return TextAlign::Centre;
    case Text::Align::Right: return TextAlign::Right;
    default: return TextAlign::Left;
    }
}

// Where a light shines from: its object's position moved by the light's offset.
Vec3 LightPosition(const Light& l) { return Vec3(l.GetObject().LocalToWorld() * Vec4(l.offset, 1.f)); }

SpotLight ToSpot(const Light& l) {
    SpotLight s;
    s.position = LightPosition(l);
    s.direction = l.GetObject().Forward();
    s.color = l.color;
    s.intensity = l.intensity;
    s.range = l.range;
    s.outerAngle = std::clamp(l.spotAngle, 1.f, 178.f) * 0.5f;
    s.innerAngle = s.outerAngle * (2.f / 3.f);
    return s;
}

// The first live spot light on `o` or below it, in scene order.
const Light* SpotUnder(const Object& o) {
    if (!o.ActiveInHierarchy()) return nullptr;
    for (const Light* l : o.GetComponents<Light>())
        if (l->IsLive() && l->type == Light::Type::Spot) return l;
    for (const auto& child : o.Children())
        if (const Light* l = SpotUnder(*child)) return l;
    return nullptr;
}

} // namespace

RenderSystem::RenderSystem(Scene& scene) : m_scene(scene) {}

RenderSystem::~RenderSystem() = default;

void RenderSystem::OnClose() {
    m_shapes.clear();
    m_geometry.clear();
    m_materials.clear();
    m_sprites.clear();
    m_textureSets.clear();
}

const Mesh* RenderSystem::MeshFor(const MeshRenderer& r) {
    if (r.meshData) {
        const MeshData* key = r.meshData.get();
        auto it = m_geometry.find(key);
        // Same address but a different (newer) MeshData: upload again.
        if (it != m_geometry.end() && it->second.data.lock() != r.meshData) {
            m_geometry.erase(it);
            it = m_geometry.end();
        }
        if (it == m_geometry.end()) {
            GeometryEntry e;
            e.data = r.meshData;
            e.mesh = Mesh::Create(Oriented(*r.meshData), r.GetObject().Path());
            it = m_geometry.emplace(key, std::move(e)).first;
        }
        return it->second.mesh.get();
    }
    if (r.mesh.empty()) return nullptr;
    auto it = m_shapes.find(r.mesh);
    if (it == m_shapes.end()) {
        std::shared_ptr<Mesh> mesh;
        if (r.mesh == "cube") mesh = Mesh::Create(MeshData::Box(Vec3(1.f)), "cube");
        else if (r.mesh == "quad") mesh = Mesh::Create(MeshData::Quad(Vec2(1.f)), "quad");
        else if (r.mesh == "plane") mesh = Mesh::Create(MeshData::Plane(Vec2(10.f)), "plane");
        else
            Log::Warning("MeshRenderer on '" + r.GetObject().Path() + "': there is no built-in mesh '" + r.mesh +
                         "' (cube, quad, plane); it is not drawn");
        it = m_shapes.emplace(r.mesh, std::move(mesh)).first;
    }
    return it->second.get();
}

const Material* RenderSystem::MaterialFor(Renderer& renderer, const MeshRenderer& r) {
    // Renderers that look the same share one material (the level's walls, every door leaf), so
    // the renderer can keep them together.
    const std::string shader = r.material.empty() ? "lit" : r.material;
    char values[160];
    std::snprintf(values, sizeof values, "|%.4g,%.4g,%.4g,%.4g|%.4g,%.4g|", r.color.x, r.color.y, r.color.z, r.color.w,
                  r.uvScale.x, r.uvScale.y);
    const std::string key = shader + values + r.textures;
    MaterialEntry& e = m_materials[key];
    e.lastUse = m_frame;
    if (e.material) return e.material.get();
    e.material = renderer.CreateMaterial(shader);
    e.shader = shader;
    e.material->SetColor("_Color", r.color);
    e.material->SetVector("_MainTex_ST", Vec4(r.uvScale.x, r.uvScale.y, 0.f, 0.f));
    if (!r.textures.empty()) {
        const TextureSet& set = Textures(r.textures);
        e.material->SetTexture("_MainTex", set.albedo);
        e.material->SetTexture("_NormalTex", set.normal);
        e.material->SetTexture("_RoughTex", set.rough);
        e.material->SetFloat("_NormalStrength", set.normal ? 1.f : 0.f);
        if (set.rough) e.material->SetFloat("_Roughness", 1.f);
    }
    const bool blended = r.color.w < 1.f;
    e.material->blend = blended ? BlendMode::Alpha : BlendMode::Opaque;
    e.material->depthWrite = !blended;
    return e.material.get();
}

const RenderSystem::TextureSet& RenderSystem::Textures(const std::string& name) {
    if (auto it = m_textureSets.find(name); it != m_textureSets.end()) return it->second;
    TextureSet set;
    // Scene files are checked as they load; a name set by code is checked here.
    std::string albedo, error;
    if (Assets::ResolveAsset(AssetKind::Texture, name, albedo, error)) {
        // Surfaces fill the screen several times over: one mip level per sample keeps the software
        // rasterizer's texel reads down.
        TextureOptions options;
        options.trilinear = false;
        set.albedo = Texture::Load(albedo, options);
        const std::string stem = albedo.substr(0, albedo.size() - std::string("_albedo.png").size());
        std::error_code ec;
        if (std::filesystem::is_regular_file(stem + "_normal.png", ec)) set.normal = Texture::Load(stem + "_normal.png", options);
        if (std::filesystem::is_regular_file(stem + "_rough.png", ec)) set.rough = Texture::Load(stem + "_rough.png", options);
    } else {
        Log::Warning("MeshRenderer: " + error + "; drawn in plain color");
    }
    return m_textureSets.emplace(name, std::move(set)).first->second;
}

std::shared_ptr<Texture> RenderSystem::Sprite(const std::string& name) {
    if (auto it = m_sprites.find(name); it != m_sprites.end()) return it->second;
    std::shared_ptr<Texture> tex;
    // Scene files are checked as they load; a name set by code is checked here.
    std::string full, error, unused;
    if (Assets::ResolveAsset(AssetKind::Sprite, name, full, error))
        tex = Texture::Load(full, {TextureFilter::Linear, TextureWrap::Clamp, false});
    else if (!Assets::Resolve("sprites/" + name + ".png", unused))
        Log::Warning("Image: the sprite name '" + name + "' leaves the assets folder (" + error + "); drawn plain");
    else
        Log::Info("Image: " + error + "; the sprite is drawn as a plain rectangle");
    m_sprites.emplace(name, tex);
    return tex;
}

void RenderSystem::Draw(Renderer& renderer) {
    ++m_frame;
    m_counts = {};
    EngineServices& engine = m_scene.Services();
    renderer.BeginFrame(float(engine.GetTime().unscaledTime));

    // 1. What there is to see, and the lights.
    std::vector<DrawItem> items;
    std::vector<Camera*> cameras;
    std::vector<const Light*> spots;
    Lighting base = m_environment;
    base.pointLights.clear();
    bool environmentSet = false;
    m_scene.Walk([&](Object& o) {
        if (!o.ActiveInHierarchy()) return false;
        for (const auto& c : o.Components()) {
            if (!c->IsLive()) continue;
            if (auto* env = dynamic_cast<SceneLighting*>(c.get()); env && !environmentSet) {
                base.ambient = env->ambient;
                base.fogColor = env->fogColor;
                base.fogDensity = env->fogDensity;
                environmentSet = true;
            } else if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                if (const Mesh* mesh = MeshFor(*mr))
                    items.push_back({mesh, MaterialFor(renderer, *mr), o.LocalToWorld(), o.Layer()});
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                cameras.push_back(cam);
            } else if (auto* light = dynamic_cast<Light*>(c.get())) {
                if (light->type == Light::Type::Spot) spots.push_back(light);
                else if (light->type == Light::Type::Point)
                    base.pointLights.push_back({LightPosition(*light), light->color, light->intensity, light->range});
                else if (!std::exchange(m_warnedLightType, true))
                    Log::Warning("Light on '" + o.Path() + "': type " + std::to_string(int(light->type)) +
                                 " is not supported (0 spot, 2 point); it gives no light");
            }
        }
        return true;
    });
    m_counts.meshes = int(items.size());
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // 2. Cameras and their after-render hooks. A camera without a spot light of its own sees
    // the world by the main camera's flashlight (the player's), else by the first spot light.
    const Camera* mainCamera = Camera::Main(m_scene);
    const Light* sharedSpot = mainCamera ? SpotUnder(mainCamera->GetObject()) : nullptr;
    if (!sharedSpot && !spots.empty()) sharedSpot = spots.front();
    for (Camera* cam : cameras) {
        if (!cam->IsLive()) continue; // an earlier camera's hook may have switched it off
        const ViewCamera view = cam->View();
        Lighting lighting = base;
        const Light* flashlight = SpotUnder(cam->GetObject());
        if (!flashlight) flashlight = sharedSpot;
        if (flashlight) lighting.flashlight = ToSpot(*flashlight);
        else lighting.flashlight.enabled = false;

        RenderImage* source = renderer.RenderView(view, items, lighting);
        if (!source) continue;
        ++m_counts.cameras;
        std::vector<Ref<Component>> hooks;
        for (const auto& c : cam->GetObject().Components())
            if (c->IsLive()) hooks.emplace_back(c.get());
        for (const Ref<Component>& hook : hooks) {
            Component* c = hook.Get();
            if (!c || !c->IsLive()) continue;
            RenderImage* destination = renderer.ScratchImage(*source);
            if (!destination) break;
            c->OnAfterRender(*source, *destination);
            if (destination->Drawn()) source = destination;
        }
        renderer.PresentView(view, *source);
    }

    // 3. User interface.
    m_scene.Walk([&](Object& o) {
        if (!o.ActiveInHierarchy()) return false;
        const RectTransform* rt = nullptr;
        const Image* img = nullptr;
        const Text* text = nullptr;
        for (const auto& c : o.Components()) {
            if (!c->IsLive()) continue;
            if (!rt) rt = dynamic_cast<const RectTransform*>(c.get());
            if (!img) img = dynamic_cast<const Image*>(c.get());
            if (!text) text = dynamic_cast<const Text*>(c.get());
        }
        if (!rt) return true;
        const Rect px = rt->ScreenRect();
        if (img) {
            UiRect ui = UiRect::Solid(px, img->color);
            if (!img->sprite.empty()) ui.texture = Sprite(img->sprite);
            ui.fill = ToFill(img->fillMethod);
            ui.fillAmount = img->fillAmount;
            renderer.DrawRect(ui);
            ++m_counts.uiImages;
        }
        if (text) {
            if (!text->text.empty()) {
                TextStyle style;
                style.size = std::clamp(text->fontSize * UiScale(*text), 4.f, 256.f);
                style.color = text->color;
                style.align = ToAlign(text->alignment);
                style.vAlign = TextVAlign::Middle;
                renderer.DrawText(text->text, px, style);
                ++m_counts.uiTexts;
            }
        }
        return true;
    });

    renderer.EndFrame();

    // Forget GPU data of renderers and geometry that are gone.
    std::erase_if(m_materials, [this](const auto& kv) { return kv.second.lastUse != m_frame; });
    std::erase_if(m_geometry, [](const auto& kv) { return kv.second.data.expired(); });
}

void AttachRenderer(EngineServices& engine, Renderer& renderer) {
    auto previous = std::move(engine.onRender);
    engine.onRender = [previous, &renderer](Scene& scene) {
        if (previous) previous(scene);
        scene.System<RenderSystem>().Draw(renderer);
    };
}

} // namespace dr
