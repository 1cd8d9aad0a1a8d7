#pragma once
// Table rows that name themselves: a row type with a `name` member gives each test of
//   INSTANTIATE_TEST_SUITE_P(Table, MyTest, ::testing::ValuesIn(kRows), RowName());
// that name (Table/MyTest.Does/NameOfTheRow), and PrintTo(row) { *os << row.name; } makes a
// failure print it instead of the row's bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace dr::test {

// `label` as a test name: its words joined, each capitalised, anything but letters and digits
// dropped ("wall, trigger skipped" -> "WallTriggerSkipped").
inline std::string TestName(std::string_view label) {
    std::string out;
    bool wordStart = true;
    for (char ch : label) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) {
            out += wordStart ? static_cast<char>(std::toupper(c)) : ch;
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out.empty() ? "Unnamed" : out;
}

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return TestName(info.param.name);
    }
};

} // namespace dr::test
