/*
 * Tests `folder_variable_changes`, which reads an environment and returns the changes that leave
 * only values that count as folders. A variable naming a single folder is removed (a change with
 * no value) when it is empty, relative or not UTF-8. A list variable is rewritten to keep its
 * absolute entries, or removed when none is left. Each case builds its environment from a map
 * through `test::environment_of`.
 */
#include "files/folder_variables.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/environment_fixture.h"

namespace morvi {

// Declared in `morvi` beside `VariableChange` so that gtest finds it by argument-dependent lookup
// and can print a vector of changes on failure.
void PrintTo(const VariableChange& change, std::ostream* out) {
    *out << change.name << (change.value ? " = " + *change.value : " removed");
}

namespace {

struct VariablesCase {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<VariableChange> changes;
};

void PrintTo(const VariablesCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderVariables : public ::testing::TestWithParam<VariablesCase> {};

TEST_P(FolderVariables, LeaveOnlyValuesThatCountAsFolders) {
    const VariablesCase& c = GetParam();
    // The changes are compared in order, so each expected vector lists them in the order the
    // function gives them, not the map's sorted order.
    EXPECT_EQ(folder_variable_changes(test::environment_of(c.variables)), c.changes);
}

// HOME is not among the variables checked, so a relative HOME makes no change.
// "share:/usr/local/share::/usr/share:" loses "share" and its empty entries, becoming
// "/usr/local/share:/usr/share". A list with nothing left, such as "etc:xdg", is removed.
INSTANTIATE_TEST_SUITE_P(
    Environments, FolderVariables,
    ::testing::Values(VariablesCase{"NoneSet", {}, {}},
                      VariablesCase{"AbsoluteOnesStay",
                                    {{"XDG_DATA_HOME", "/d"},
                                     {"XDG_CACHE_HOME", "/c"},
                                     {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                     {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                                     {"HOME", "relative"}},
                                    {}},
                      VariablesCase{"EmptyRelativeOrNotUtf8SingleFoldersGo",
                                    {{"XDG_DATA_HOME", ""},
                                     {"XDG_CONFIG_HOME", "rel-config"},
                                     {"XDG_CACHE_HOME", "./rel-cache"},
                                     {"XDG_STATE_HOME", "/st\xff"},
                                     {"XDG_RUNTIME_DIR", "run"}},
                                    {{"XDG_DATA_HOME", std::nullopt},
                                     {"XDG_CONFIG_HOME", std::nullopt},
                                     {"XDG_CACHE_HOME", std::nullopt},
                                     {"XDG_STATE_HOME", std::nullopt},
                                     {"XDG_RUNTIME_DIR", std::nullopt}}},
                      VariablesCase{"ListsKeepTheirAbsoluteEntriesInOrder",
                                    {{"XDG_DATA_DIRS", "share:/usr/local/share::/usr/share:"},
                                     {"XDG_CONFIG_DIRS", "/etc/xdg"}},
                                    {{"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}}},
                      VariablesCase{
                          "AListWithoutAnEntryThatCountsGoes",
                          {{"XDG_DATA_DIRS", ""}, {"XDG_CONFIG_DIRS", "etc:xdg"}},
                          {{"XDG_DATA_DIRS", std::nullopt}, {"XDG_CONFIG_DIRS", std::nullopt}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvi
