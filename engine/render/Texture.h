#pragma once
// GPU textures (RGBA8) made from pictures in memory or image files. Need a current render
// context to create and to destroy: release them before the RenderContext goes.
//
// Texture coordinates: (0,0) is the BOTTOM-left of the picture and (1,1) its top-right; the
// rows of a Bitmap (top row first) are flipped on upload so pictures appear upright.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Bitmap.h"

namespace dr {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

struct TextureOptions {
    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true; // trilinear minification; off for UI sprites drawn at their pixel size
    // With mipmaps: false takes the nearest mip level (bilinear within it) instead of blending
    // two; half the texel reads, which a software rasterizer feels, at the price of faint seams
    // where the level changes.
    bool trilinear = true;
};

class Texture {
public:
    // nullptr (with a logged reason) for an invalid picture.
    static std::shared_ptr<Texture> Create(const Bitmap& image, const TextureOptions& options = {});
    // From width * height * 4 bytes of RGBA, rows top to bottom.
    static std::shared_ptr<Texture> FromPixels(int width, int height, const uint8_t* rgba,
                                               const TextureOptions& options = {});
    // Loads an image file (PNG via stb_image, also JPEG/TGA/BMP); nullptr when it cannot.
    static std::shared_ptr<Texture> Load(const std::string& path, const TextureOptions& options = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Replaces the whole picture (same size); logs and ignores a size mismatch.
    void Update(const Bitmap& image);
    // The GL texture name; for the renderer's own use.
    uint32_t Handle() const { return m_handle; }

private:
    Texture() = default;
    uint32_t m_handle = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_mipmaps = false;
};

} // namespace dr
