#pragma once
// Parsing the text of a JSON data file (scenes, templates, clips): the one place where the game
// turns JSON text into values, so every file gets the same limits and the same kind of message.
//
//   - Values nest at most kMaxJsonDepth arrays/objects deep. A real scene nests objects a dozen
//     levels; a deeper file (say 20,000 levels in 41 KB) would overflow the stack when the
//     value is copied, compared or printed, so it is refused before it is parsed.
//   - A number outside the range of a double (1e400) is refused; so is every other fault the
//     JSON library reports. None of its exceptions leaves this function.
//
// Messages: "<file>:<line>:<column>: <what>" at the fault.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace dr {

inline constexpr int kMaxJsonDepth = 128;

bool ParseJsonText(std::string_view text, const std::string& fileName, nlohmann::json& out, std::string& error);

} // namespace dr
