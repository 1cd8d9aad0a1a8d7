/*
 * Fills, decodes, encodes and flips pictures held as one tightly packed pixel buffer. Load and
 * Filled build a new picture whose size fields and buffer agree, which is what Valid() checks.
 * WritePng, At and FlipRows test Valid() before touching the buffer, because the fields are public
 * and a caller may have changed one without the other.
 */
#include "engine/render/Bitmap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace dr {

Bitmap Bitmap::Filled(int width, int height, const Color& color)
{
    Bitmap img;
    // A size below 1 gives the default 0 x 0 picture, which Valid() rejects.
    if (width < 1 || height < 1) return img;
    img.width = width;
    img.height = height;
    img.pixels.resize(size_t(width) * height * 4);
    // The conversion to bytes truncates, so the added 0.5 makes it round: 0.5 becomes 127.5 + 0.5
    // = 128, and 1.0 becomes 255.5, stored as 255.
    const glm::u8vec4 c(glm::clamp(color, 0.0f, 1.0f) * 255.0f + 0.5f);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = c.x;
        img.pixels[i + 1] = c.y;
        img.pixels[i + 2] = c.z;
        img.pixels[i + 3] = c.w;
    }
    return img;
}

std::optional<Bitmap> Bitmap::Load(const std::string& path)
{
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand to RGBA whatever the file holds, so the copy below uses 4 bytes
    // per pixel and ignores `channels`.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("Bitmap: cannot read '" + path + "': " + stbi_failure_reason());
        return std::nullopt;
    }
    Bitmap img;
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    return img;
}

bool Bitmap::WritePng(const std::string& path) const
{
    if (!Valid()) {
        Log::Error("Bitmap: cannot write '" + path + "': the picture is empty or its size does not match its pixels");
        return false;
    }
    // Encoded in memory, then written and closed with every error looked at: a full disk (or
    // /dev/full) shows only when the buffered bytes go out, which stb's own writer never checks.
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, pixels.data(), width * 4) || png.empty()) {
        Log::Error("Bitmap: cannot encode '" + path + "' as PNG");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        Log::Error("Bitmap: cannot write '" + path + "' (" + std::strerror(errno) + ")");
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fflush stands first so that it runs even after a short write.
    ok = std::fflush(file) == 0 && ok;
    // Saved now because fclose may overwrite errno.
    int writeError = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        writeError = errno;
    }
    if (!ok) {
        Log::Error("Bitmap: cannot write '" + path + "' (" + std::strerror(writeError) + ")");
        // Half a picture is no picture; a device or pipe is of course left alone.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
        return false;
    }
    return true;
}

glm::u8vec4 Bitmap::At(int x, int y) const
{
    if (!Valid() || x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::FlipRows()
{
    if (!Valid()) return;
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> row(stride);
    // With an odd height the middle row stays put: 5 rows swap 0 with 4 and 1 with 3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &pixels[top * stride];
        uint8_t* b = &pixels[bottom * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace dr
