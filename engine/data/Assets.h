#pragma once
// Where data lives: every path in a data file is relative to the assets folder and must stay
// inside it ("scenes/Menu.json", "templates/Picture.json"). Absolute paths, "..", and links
// that lead outside are refused, so a data file can never reach other files on the machine.
//
// Names by kind (AssetKind): what a name in a data file stands for, and the folder it must stay in.
//   Material  a shader name: "lit" is shaders/lit.frag (it stays in shaders/)
//   Shader    the same, for code that loads a shader by name
//   Font      a path: "fonts/DejaVuSans.ttf"
//   Clip      a path: "clips/DoorOpen.json"
//   Sound     a path: "sounds/door_open.wav"
//   Sprite    a picture name: "circle" is sprites/circle.png (it stays in sprites/)
//   Plan      a path: "levels/level1.plan"
//   Model     a path: "models/Chair.gltf" (no field names a model yet)
#include <string>
#include <string_view>
#include <vector>

namespace dr {

enum class AssetKind { Material, Shader, Font, Clip, Sound, Sprite, Plan, Model, Template, Texture };

struct AssetKindInfo {
    AssetKind kind;
    const char* name;   // "material", as messages name it
    const char* folder; // the folder under the assets folder a name stays in; "" for the whole of it
    const char* suffix; // added to the name to make the file name ("" when names are whole paths)
};
const AssetKindInfo& InfoOf(AssetKind kind);
// Every kind, in the order of the enum.
const std::vector<AssetKindInfo>& AssetKinds();

class Assets {
public:
    // The assets folder: DARKROOM_ASSETS in the environment when set, else the first of the
    // built-in folder, <executable's folder>/assets and <executable's folder>/../share/darkroom/assets
    // that holds the assets (a scenes folder); the built-in folder when none does.
    static const std::string& Root();
    static void SetRoot(std::string root);
    // Chooses the assets folder as Root() does and sets it; false (root unchanged) with a message
    // naming every place tried when none of them holds the assets, or DARKROOM_ASSETS names a
    // folder that does not.
    static bool Locate(std::string& error);
    // The places Root() looks, in order (DARKROOM_ASSETS first when set).
    static std::vector<std::string> Candidates();
    // True when the folder looks like an assets folder (it has a scenes folder).
    static bool HoldsAssets(const std::string& folder);

    // Full path of a relative asset path; false (and `full` untouched) when it would leave the
    // assets folder or is malformed.
    static bool Resolve(const std::string& relative, std::string& full);
    // A name found inside its folder (ResolveIn, ResolveAsset) is not checked again for the rest
    // of the run: the verdict is kept per folder, kind and name (a refused name is checked each
    // time, so a file that appears later is found). Forgets them all.
    static void ForgetPathChecks();
    // The same against any folder, saying why a name is refused ("asset name 'x' climbs out
    // with '..'"): an empty or absolute name, a ".." part, a backslash or NUL, or a real path
    // (following links) that leaves the folder. The file need not exist.
    static bool ResolveIn(const std::string& root, std::string_view name, std::string& full, std::string& error);
    // A data file's name of an asset of `kind`, resolved inside the kind's folder under `root`
    // (Root() when empty) and required to be an existing file. False (`full` untouched) with
    // "the sprite 'x' ...": the reasons of ResolveIn, or that the file is missing or a folder.
    static bool ResolveAsset(AssetKind kind, std::string_view name, std::string& full, std::string& error,
                             const std::string& root = {});
    // Reads a whole asset file; false with an "Assets: '<name>' ..." message when it cannot. Only
    // a regular file of at most kMaxDataFileBytes is read (engine/core/TextFile.h): a folder,
    // a FIFO or a device is refused without blocking.
    static bool ReadText(const std::string& relative, std::string& text, std::string& error);
};

} // namespace dr
