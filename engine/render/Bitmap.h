#pragma once
// CPU-side RGBA8 pictures: loading PNG/JPEG/TGA files, writing PNGs, flipping rows. Used for
// textures, screenshots and pixel checks in tests. Row 0 is the TOP row of the picture (the
// order image files use); GL read-backs are flipped into this order before they get here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes, RGBA, rows top to bottom

    // A width x height picture filled with one color (each channel 0..1, clamped).
    static Bitmap Filled(int width, int height, const Color& color);
    // Decodes an image file (PNG, JPEG, TGA, BMP) into RGBA8. Logs the reason and returns
    // nothing for a missing or unreadable file.
    static std::optional<Bitmap> Load(const std::string& path);
    // Writes a PNG. Logs the reason and returns false on failure (bad size, unwritable path).
    bool WritePng(const std::string& path) const;

    bool Valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * height * 4; }
    // The RGBA bytes of the pixel at column x, row y (row 0 = top). Out of range gives 0,0,0,0.
    glm::u8vec4 At(int x, int y) const;
    // Same, with y counted from the BOTTOM row (the frame the UI and GL use).
    glm::u8vec4 AtBottomLeft(int x, int y) const { return At(x, height - 1 - y); }
    void FlipRows();
};

} // namespace dr
