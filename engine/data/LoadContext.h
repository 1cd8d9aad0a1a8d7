#pragma once
// State of one data file being read. DataReader: where in the file we are (a JSON pointer) and
// the first error, for any JSON asset (scenes, templates, clips). LoadContext adds what scene
// and template files need: references waiting for every object to exist, and where object
// paths resolve.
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

class LoadContext : public DataReader {
public:
    LoadContext(Scene& scene, std::string file) : DataReader(std::move(file)), m_scene(scene) {}

    Scene& GetScene() const { return m_scene; }

    // Runs `resolve` once every object of the file exists (object references), at the pointer
    // where it was deferred.
    void Defer(std::function<bool(LoadContext&)> resolve);
    bool RunDeferred();

    // Objects named by path: inside the template being made first (relative to its root; "" or
    // "." is the root itself), then from the scene's roots.
    void SetRoot(Object* root) { m_root = root; }
    Object* FindObject(std::string_view path) const;

private:
    Scene& m_scene;
    struct Deferred {
        std::vector<std::string> pointer;
        std::function<bool(LoadContext&)> fn;
    };
    std::vector<Deferred> m_deferred;
    Object* m_root = nullptr;
};

} // namespace dr
