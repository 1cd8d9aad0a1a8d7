#pragma once
// Reading a scene's asset files ahead of building it: what a loading scene does while its bar
// shows, so the frame that builds the scene finds every model, sound, clip and level plan in
// the caches of their loaders and only makes objects.
//
// The list is what the scene file names through fields whose values are read when the file is
// read (a model, a sound, a clip, a level plan: the asset fields) or whose names are checked
// against the assets folder (sprites, textures, shaders, fonts), in the file itself, in the
// templates and base scenes it names and in theirs, in file order, each name once. Reading an
// entry goes through the same loader the scene file's build uses (the field's own), into a
// scratch component of the class, so the build finds the same cached result; checking a name
// leaves its verdict kept (Assets::ResolveAsset). Nothing here
// reports an error: a file, template or asset that cannot be read is left to the build, which
// refuses the scene with its one message.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dr {

struct ClassInfo;
struct FieldInfo;

class ScenePrefetch {
public:
    // Lists the assets of the scene file at `assetPath` ("scenes/Level1.json"); an unreadable
    // file lists nothing.
    explicit ScenePrefetch(const std::string& assetPath);

    size_t Count() const { return m_entries.size(); }
    // The listed names, in the order they are read.
    std::vector<std::string> Names() const;
    size_t Done() const { return m_next; }
    // The bytes of the entries read so far (what a loading bar shows).
    size_t DoneBytes() const { return m_doneBytes; }
    // The size in bytes of every listed file together (what the slices share out).
    size_t TotalBytes() const { return m_totalBytes; }
    // Reads the next entries, about `bytes` bytes of files (the split nearest that: a file that
    // would overshoot it by more than half its size is left for the next call; one entry at
    // least, when any is left). True when nothing is left to read. Deterministic: the same
    // files, the same split, whatever the machine's speed.
    bool ReadBytes(size_t bytes);
    bool ReadAll() { return ReadBytes(static_cast<size_t>(-1)); }

private:
    struct Entry {
        const ClassInfo* cls = nullptr;
        const FieldInfo* field = nullptr; // null: a name to check only, of kind `checkKind`
        int checkKind = -1;
        std::string name;
        size_t bytes = 0; // the file's size; a name to check counts as kCheckBytes
    };
    // What checking one name costs, as bytes of reading (a few system calls a name).
    static constexpr size_t kCheckBytes = 16 * 1024;
    void AddCheck(int kind, const std::string& name);
    void ListFile(const std::string& assetPath, bool isTemplate);
    void Visit(const nlohmann::json& j);
    void ListFields(const std::string& className, const nlohmann::json& fields);
    void Add(const ClassInfo& cls, const FieldInfo& field, const std::string& name);
    void Read(const Entry& e);

    std::vector<Entry> m_entries;
    std::vector<std::string> m_files; // scene and template files already listed
    // Files listed inside one another (bases and templates). Past kMaxListedNesting the rest is
    // left to the build, which refuses a chain that deep anyway: a chain of thousands of bases
    // must not overflow the stack here.
    static constexpr int kMaxListedNesting = 24;
    int m_nesting = 0;
    size_t m_next = 0;
    size_t m_totalBytes = 0;
    size_t m_doneBytes = 0;
};

} // namespace dr
