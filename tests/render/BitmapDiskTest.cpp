// A picture written to a disk that fills up: the write is reported as failed and no half file is
// left, where the buffered bytes used to go nowhere unnoticed (a screenshot run then ended with
// status 0).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Bitmap.h"
#include "tests/support/SmallDisk.h"

namespace dr::test {
namespace {

TEST(ImageFilesOnAFullDisk, AWriteThatDoesNotFitFailsAndLeavesNoFile) {
    SmallDiskRun run = OnSmallDisk(size_t(256) << 10, [](const std::filesystem::path& folder) {
        std::string faults;
        // Noise does not compress: the picture is about 200 KB.
        Bitmap img = Bitmap::Filled(256, 200, Color(0, 0, 0, 1));
        uint32_t x = 1;
        for (auto& b : img.pixels) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        const std::string room = (folder / "room.png").string();
        if (!img.WritePng(room)) faults += "a picture that fits was not written\n";
        std::filesystem::remove(room);
        const std::string filler = FillLeaving(folder, 64 << 10);
        const std::string full = (folder / "full.png").string();
        if (img.WritePng(full)) faults += "a picture larger than the room left was reported as written\n";
        if (std::filesystem::exists(full)) faults += "half a picture was left behind\n";
        return faults;
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "no small disk on this machine: " << run.skipped;
    EXPECT_EQ(run.failure, "");
}

} // namespace
} // namespace dr::test
