#pragma once
// State of one data file being read. DataReader: where in the file we are (a JSON pointer) and
// the first error, for any JSON asset (scenes, templates, clips). LoadContext adds what scene
// and template files need: references waiting for every object to exist, and where object
// paths resolve.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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

// What one load (a scene file, or one instantiation of a template, with every template they
// include) may create. Far above any real level (Level1 has about 150 objects); templates that
// include each other ten times over nine levels would otherwise make 10^9 objects.
inline constexpr size_t kMaxObjectsPerLoad = 10000;
inline constexpr size_t kMaxComponentsPerLoad = 50000;

class LoadContext : public DataReader {
public:
    LoadContext(Scene& scene, std::string file) : DataReader(std::move(file)), m_scene(scene) {}
    // A template's own file read inside `outer`'s load: same scene, same budget.
    LoadContext(LoadContext& outer, std::string file)
        : DataReader(std::move(file)), m_scene(outer.m_scene), m_budget(outer.m_budget) {}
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

private:
    struct Budget {
        size_t objects = 0;
        size_t components = 0;
    };
    Scene& m_scene;
    Budget m_ownBudget;
    Budget* m_budget = &m_ownBudget;
    struct Deferred {
        std::vector<std::string> pointer;
        std::function<bool(LoadContext&)> fn;
    };
    std::vector<Deferred> m_deferred;
    Object* m_root = nullptr;
};

} // namespace dr
