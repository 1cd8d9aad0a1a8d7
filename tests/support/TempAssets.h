#pragma once
// Temporary folders for tests: a fresh folder of its own, removed with everything in it when the
// object goes, and the same folder standing in as the assets root while it lives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/data/Assets.h"
#include "engine/level/LevelPlan.h"

namespace dr::test {

class TempFolder {
public:
    // `prefix` names the folder (prefix-XXXXXX) so a left-over one says which test made it.
    explicit TempFolder(const std::string& prefix = "darkroom") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
        m_path = std::filesystem::canonical(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The full path of `relative` inside the folder.
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

    // Writes `bytes` to `relative` (making its folders) and returns the full path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    // Makes the folder `relative` (and its parents) and returns its full path.
    std::filesystem::path MakeFolder(const std::string& relative) const {
        const std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path);
        return path;
    }

private:
    std::filesystem::path m_path;
};

// `root` is the assets root while the guard lives; the previous root comes back after.
class UseAssetsRoot {
public:
    explicit UseAssetsRoot(const std::string& root) : m_previous(Assets::Root()) { Assets::SetRoot(root); }
    ~UseAssetsRoot() { Assets::SetRoot(m_previous); }
    UseAssetsRoot(const UseAssetsRoot&) = delete;
    UseAssetsRoot& operator=(const UseAssetsRoot&) = delete;

    const std::string& Previous() const { return m_previous; }

private:
    std::string m_previous;
};

// A temporary folder that is the assets root while it lives; the previous root comes back after.
class TempAssets : public TempFolder {
public:
    explicit TempAssets(const std::string& prefix = "darkroom-assets") : TempFolder(prefix), m_root(Path().string()) {}

    // Copies the asset `relative` from the root that was in use before (the shipped assets) to
    // the same name here.
    void CopyShipped(const std::string& relative) const {
        const std::filesystem::path to = *this / relative;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::filesystem::path(m_root.Previous()) / relative, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Copies a shipped level plan and the model of every prop it places.
    void CopyShippedLevel(const std::string& plan) const {
        CopyShipped(plan);
        LevelPlan read;
        std::string error;
        if (!ReadLevelPlan((*this / plan).string(), plan, read, error)) return; // the test meets the fault itself
        for (const LevelProp& prop : read.props)
            if (!std::filesystem::exists(*this / prop.model)) CopyShipped(prop.model);
    }

private:
    UseAssetsRoot m_root;
};

} // namespace dr::test
