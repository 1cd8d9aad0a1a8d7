// Recorded input: parse arbitrary bytes as an input script; what is accepted is sorted by frame.
#include "engine/input/InputScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    dr::InputScript script;
    std::string error;
    if (!dr::InputScript::Parse(dr::fuzz::Text(data, size), "fuzz.input", script, error)) return 0;
    for (size_t i = 1; i < script.events.size(); ++i)
        if (script.events[i - 1].frame > script.events[i].frame) __builtin_trap(); // must be sorted
    return 0;
}
