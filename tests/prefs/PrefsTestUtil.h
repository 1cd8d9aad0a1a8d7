/*
 * Gives each test its own temporary folder with a database path inside it, and empties the log
 * history before the test body runs. A test can list the folder by name prefix and read or replace
 * whole files as raw bytes, so it can check or alter what is on disk between steps.
 */
#pragma once
// A fresh folder per test (removed afterwards) holding the store, and small file helpers.
#include "engine/core/Log.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dr::test {

class PrefsFolderTest : public ::testing::Test {
protected:
    void SetUp() override { Log::ClearHistory(); }

    // Names in the folder that start with prefix, sorted.
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(m_dir)) {
            std::string name = item.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay ahead of m_dir and m_db: members initialise in declaration order, m_dir refers to
    // this folder's path and m_db is built from m_dir.
    TempFolder m_folder{"darkroom-prefs"};
    const std::filesystem::path& m_dir = m_folder.Path();
    std::string m_db = (m_dir / "prefs.db").string();
};

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace dr::test
