/*
 * Runs discover_cases over real temporary folders and checks how it sorts names into cases,
 * leftovers, oversized and ignored ones, and that a folder it cannot list ends in a Failure.
 */
#include "case_files/case_discovery.hpp"
#include "failure.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(DiscoverCases, ListsCasesInNumericOrderWithLeftoversOversizedAndIgnoredNames) {
    const TempFolder folder;
    for (const char* name :
         {".16.in", ".16.out", ".2.out", ".100.in", ".100.out", ".9.in", ".016.in", "notes.txt",
          ".16.out.6547.0.tmp", ".16.in.tmp", "x.1.2.tmp", ".3.in.12.7.tmp", ".1234567890.in",
          ".1234567890.out.5.0.tmp", "4.in", ".17.IN", "16.out"}) {
        write_file(folder.path() / name, "");
    }
    const CaseFolder found = discover_cases(folder.path());
    ASSERT_EQ(found.cases.size(), 4U);
    // One file of the two is enough to make a case, as 2 and 9 show. Sorted as text, .100 would
    // come first and .9 last.
    const DiscoveredCase expected[] = {
        {2, false, true}, {9, true, false}, {16, true, true}, {100, true, true}};
    for (std::size_t index = 0; index < found.cases.size(); ++index) {
        EXPECT_EQ(found.cases[index].case_number, expected[index].case_number);
        EXPECT_EQ(found.cases[index].has_input, expected[index].has_input);
        EXPECT_EQ(found.cases[index].has_answer, expected[index].has_answer);
    }
    // Leftovers come in text order, so .1234567890 stands before .16. Three names, notes.txt,
    // .16.in.tmp and x.1.2.tmp, must appear in no list.
    EXPECT_EQ(found.leftovers, (std::vector<std::string>{".1234567890.out.5.0.tmp",
                                                         ".16.out.6547.0.tmp", ".3.in.12.7.tmp"}));
    EXPECT_EQ(found.oversized, (std::vector<std::string>{".1234567890.in"}));
    EXPECT_EQ(found.ignored, (std::vector<std::string>{".016.in", ".17.IN", "16.out", "4.in"}));
}

TEST(DiscoverCases, AMissingFolderCannotBeListed) {
    const TempFolder parent;
    try {
        discover_cases(parent.path() / "missing");
        FAIL() << "listed a missing folder";
    } catch (const Failure& failure) {
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(failure.what()).rfind("cannot list folder ", 0), 0U);
    }
}

} // namespace
} // namespace cases
