#pragma once
// State of one data file being read. DataReader: where in the file we are (a JSON pointer) and
// the first error, for any JSON asset (scenes, templates, clips). LoadContext adds what scene
// and template files need: references waiting for every object to exist, and where object
// paths resolve.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dr {

class Scene;
class Object;

class DataReader {
public:
    explicit DataReader(std::string file) : m_file(std::move(file)) {}

    const std::string& File() const { return m_file; }

    // The JSON pointer of the value being read ("/objects/2/components/0/fields/walkSpeed").
    std::string Pointer() const;
    class Scope {
    public:
        Scope(DataReader& ctx, std::string_view token) : m_ctx(ctx) { m_ctx.m_pointer.emplace_back(token); }
        Scope(DataReader& ctx, size_t index) : Scope(ctx, std::to_string(index)) {}
        ~Scope() { m_ctx.m_pointer.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DataReader& m_ctx;
    };

    // Records the first error as "<file> at <pointer>: <what>" and returns false.
    bool Fail(const std::string& what);
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

protected:
    std::string m_file;
    std::vector<std::string> m_pointer;
    std::string m_error;
};

// What one load (a scene file with every base scene under it, or one instantiation of a template,
// with every template they include) may create. Far above any real level (Level1 has about 150
// objects); templates that include each other ten times over nine levels would otherwise make
// 10^9 objects, and a long chain of small bases, each adding a big template, millions.
inline constexpr size_t kMaxObjectsPerLoad = 10000;
inline constexpr size_t kMaxComponentsPerLoad = 50000;

class Component;
struct FieldInfo;

// An object path as the loader uses it: the names joined by single '/', with no '/' at either
// end ("Room//Lamp/" is "Room/Lamp"). Object names never hold '/' and are never empty, so every
// spelling of one object's path has this one form.
std::string CanonicalObjectPath(std::string_view path);

class LoadContext : public DataReader {
public:
    struct Budget {
        size_t objects = 0;
        size_t components = 0;
    };

    LoadContext(Scene& scene, std::string file) : DataReader(std::move(file)), m_scene(scene) {}
    // A file read as part of a bigger load (the files of a chain of base scenes): the load's
    // one budget counts what every file makes.
    LoadContext(Scene& scene, std::string file, Budget& shared)
        : DataReader(std::move(file)), m_scene(scene), m_budget(&shared) {}
    // A template's own file read inside `outer`'s load: same scene, same budget.
    LoadContext(LoadContext& outer, std::string file)
        : DataReader(std::move(file)), m_scene(outer.m_scene), m_budget(outer.m_budget) {}
    // A part of `outer`'s file read with its own root (a template instance's overrides): same
    // file, pointer, scene and budget; its references resolve from `root` first.
    LoadContext(LoadContext& outer, Object* root)
        : DataReader(outer.m_file), m_scene(outer.m_scene), m_budget(outer.m_budget), m_root(root) {
        m_pointer = outer.m_pointer;
    }
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;

    Scene& GetScene() const { return m_scene; }

    // Runs `resolve` once every object of the file exists (object references), at the pointer
    // where it was deferred.
    void Defer(std::function<bool(LoadContext&)> resolve);
    bool RunDeferred();

    // Objects named by path: inside the template being made first (relative to its root; "" or
    // "." is the root itself), then from the scene's roots.
    void SetRoot(Object* root) { m_root = root; }
    Object* FindObject(std::string_view path) const;

    // Called before each object and component is made; false (and Fail) past the load's limit.
    bool CountObject();
    bool CountComponent();

    // Called before a registered field of a component is written. One file writes each field at
    // most once: deferred references point into the field's storage (a list's elements), and a
    // second write would replace that storage under them. A second write is refused (Fail),
    // naming the place of the first.
    bool ClaimField(const Component& target, const FieldInfo& field);
    // The same for an object's own values that an override sets ("active", "position", ...).
    bool ClaimObjectValue(const Object& target, const std::string& key);
    // Takes the first error of a part read in its own context (the message is already whole).
    bool Adopt(const LoadContext& part) {
        if (m_error.empty()) m_error = part.Error();
        return false;
    }

private:
    Scene& m_scene;
    Budget m_ownBudget;
    Budget* m_budget = &m_ownBudget;
    struct Deferred {
        std::vector<std::string> pointer;
        std::function<bool(LoadContext&)> fn;
    };
    std::vector<Deferred> m_deferred;
    Object* m_root = nullptr;
    // Fields written by this file, and the pointer where each was.
    std::map<std::pair<const Component*, const FieldInfo*>, std::string> m_written;
    std::map<std::pair<const Object*, std::string>, std::string> m_writtenObjectValues;
};

} // namespace dr
