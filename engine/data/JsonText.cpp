/*
 * Turns JSON text into a value in two passes. A scan of the raw text refuses what must not reach
 * the parser and points at the bracket or number at fault; then the library parses, and its
 * exceptions become messages of the same form. The scan and the library's syntax errors both give
 * byte offsets, which are turned into a line and column only when a message is built.
 */
#include "engine/data/JsonText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace dr {

namespace {

// Lines and columns count from 1, and columns count bytes, so a two-byte UTF-8 letter moves the
// column by two. An offset past the end gives the end of the text.
std::string Where(std::string_view text, size_t byte, const std::string& fileName) {
    int line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return fileName + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
}

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// One pass over the text before the parser sees it: nesting depth, and numbers a double cannot
// hold. Strings are skipped (with their escapes); anything malformed is left for the parser.
bool Prescan(std::string_view text, const std::string& fileName, std::string& error) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Ends on the closing quote, which the outer loop then steps over. The character after
            // a backslash is skipped, so an escaped quote does not end the string.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                error = Where(text, i, fileName) + "values are nested more than " + std::to_string(kMaxJsonDepth) +
                        " levels deep";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i;
            bool exponent = false;
            while (end < text.size() && IsNumberChar(text[end])) exponent |= text[end] == 'e' || text[end] == 'E', ++end;
            // Without an exponent a double overflows only past 309 digits.
            if (exponent || end - i > 300) {
                std::string token(text.substr(i, end - i));
                errno = 0;
                char* stop = nullptr;
                const double v = std::strtod(token.c_str(), &stop);
                // A run that strtod reads only in part, such as 1-2, is left for the parser to
                // refuse. A tiny number such as 1e-400 comes out finite and passes.
                if (stop == token.c_str() + token.size() && !std::isfinite(v)) {
                    if (token.size() > 40) token = token.substr(0, 40) + "...";
                    error = Where(text, i, fileName) + "the number " + token + " is outside the range of numbers";
                    return false;
                }
            }
            i = end - 1;
        }
    }
    return true;
}

} // namespace

bool ParseJsonText(std::string_view text, const std::string& fileName, nlohmann::json& out, std::string& error) {
    if (!Prescan(text, fileName, error)) return false;
    try {
        // When parse throws, the assignment has not happened, so out keeps its old value.
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        // The library counts bytes from 1 and Where from 0: byte 5 is offset 4. The library's own
        // position is cut from the text above, as Where supplies it.
        error = Where(text, e.byte > 0 ? e.byte - 1 : 0, fileName) + "the file is not valid JSON (" + what + ")";
    } catch (const nlohmann::json::exception& e) {
        std::string what = e.what();
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        error = fileName + ": the file is not valid JSON (" + what + ")";
    } catch (const std::bad_alloc&) {
        error = fileName + ": the file is too large to read";
    }
    return false;
}

} // namespace dr
