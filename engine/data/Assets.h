#pragma once
// Where data lives: every path in a data file is relative to the assets folder and must stay
// inside it ("scenes/Menu.json", "templates/Picture.json"). Absolute paths, "..", and links
// that lead outside are refused, so a data file can never reach other files on the machine.
#include <string>
#include <string_view>

namespace dr {

class Assets {
public:
    // The assets folder (built in; DARKROOM_ASSETS in the environment overrides it).
    static const std::string& Root();
    static void SetRoot(std::string root);
    // Full path of a relative asset path; false (and `full` untouched) when it would leave the
    // assets folder or is malformed.
    static bool Resolve(const std::string& relative, std::string& full);
    // The same against any folder, saying why a name is refused ("asset name 'x' climbs out
    // with '..'"): an empty or absolute name, a ".." part, a backslash or NUL, or a real path
    // (following links) that leaves the folder. The file need not exist.
    static bool ResolveIn(const std::string& root, std::string_view name, std::string& full, std::string& error);
    // Reads a whole asset file; false with an "Assets: '<name>' ..." message when it cannot. Only
    // a regular file of at most kMaxDataFileBytes is read (engine/core/TextFile.h): a folder,
    // a FIFO or a device is refused without blocking.
    static bool ReadText(const std::string& relative, std::string& text, std::string& error);
};

} // namespace dr
