/*
 * Turns pictures into GL textures and owns the GL name until destruction. Load and FromPixels both
 * end in Create, which checks the picture, uploads it and sets its sampling; Update replaces the
 * pixels under the same name. Both uploads go through UploadFlipped, which expects the target
 * texture to be bound already.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/render/detail/Gl.h"

namespace dr {

namespace {

void UploadFlipped(const Bitmap& image)
{
    // GL's first row is the bottom one; Bitmap keeps the top row first.
    Bitmap flipped = image;
    flipped.FlipRows();
    // Rows are read as tightly packed. This is GL context state and stays at 1 after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.pixels.data());
}

} // namespace

std::shared_ptr<Texture> Texture::Create(const Bitmap& image, const TextureOptions& options)
{
    if (!image.Valid()) {
        Log::Error("Texture: the picture is empty or its pixel count does not match " +
                   std::to_string(image.width) + "x" + std::to_string(image.height));
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<Texture> tex(new Texture());
    tex->m_width = image.width;
    tex->m_height = image.height;
    tex->m_mipmaps = options.mipmaps;
    glGenTextures(1, &tex->m_handle);
    glBindTexture(GL_TEXTURE_2D, tex->m_handle);
    UploadFlipped(image);
    const GLint mag = options.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    // Without mipmaps the filter must not be a mipmap one: GL's default minification expects the
    // smaller levels, and a texture lacking them is incomplete and does not sample properly.
    GLint min = mag;
    if (options.mipmaps)
        min = options.filter == TextureFilter::Nearest ? GL_NEAREST_MIPMAP_NEAREST
              : options.trilinear                      ? GL_LINEAR_MIPMAP_LINEAR
                                                       : GL_LINEAR_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = options.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (options.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    detail::CheckGl("Texture::Create");
    return tex;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, const uint8_t* rgba, const TextureOptions& options)
{
    if (!rgba || width < 1 || height < 1) {
        Log::Error("Texture: no pixels or a size below 1x1");
        return nullptr;
    }
    Bitmap img;
    img.width = width;
    img.height = height;
    // The size_t cast comes first so that the product is not computed in int: 30000 x 30000 x 4 is
    // 3.6 billion, past the int limit of about 2.1 billion.
    img.pixels.assign(rgba, rgba + size_t(width) * height * 4);
    return Create(img, options);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, const TextureOptions& options)
{
    auto img = Bitmap::Load(path);
    if (!img) return nullptr;
    return Create(*img, options);
}

void Texture::Update(const Bitmap& image)
{
    if (!image.Valid() || image.width != m_width || image.height != m_height) {
        Log::Error("Texture: Update needs a " + std::to_string(m_width) + "x" + std::to_string(m_height) +
                   " picture, got " + std::to_string(image.width) + "x" + std::to_string(image.height));
        return;
    }
    glBindTexture(GL_TEXTURE_2D, m_handle);
    UploadFlipped(image);
    // The smaller levels still come from the old picture until they are rebuilt, and would show it
    // at a distance.
    if (m_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

Texture::~Texture()
{
    if (m_handle) glDeleteTextures(1, &m_handle);
}

} // namespace dr
