#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

// Tables of test rows: a row is a struct whose `name` says what it tests.

template<typename Row>
concept NamedRow = requires(const Row &row)
{
    {
        std::string_view(row.name)
        } -> std::same_as<std::string_view>;
};

namespace test_rows {

// A failed row prints as its name, not as a dump of its bytes. Made visible to GoogleTest's printer
// by `using test_rows::PrintTo;` in the namespace of the rows.
template<NamedRow Row>
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

} // namespace test_rows

// Names the test of each row after the row: INSTANTIATE_TEST_SUITE_P(Table, Suite, rows, RowName()).
// A combination of tables (testing::Combine) joins its rows' names with "_".
struct RowName
{
    template<NamedRow Row>
    static std::string nameOf(const Row &row)
    {
        return std::string(row.name);
    }
    template<typename... Rows>
    static std::string nameOf(const std::tuple<Rows...> &rows)
    {
        return std::apply([](const auto &first,
                             const auto &...rest) { return (nameOf(first) + ... + ("_" + nameOf(rest))); },
                          rows);
    }

    template<typename Param>
    std::string operator()(const testing::TestParamInfo<Param> &info) const
    {
        return nameOf(info.param);
    }
};
