// problem.yaml's metadata: the licenses and rights the format allows together, the uuid that
// stays the same for the same problem, and the text a value can hold.
#include "packaging/package_metadata.hpp"

#include <gtest/gtest.h>

namespace cases {
namespace {

TEST(LicenseRefusal, AllowsTheFormatsLicensesWithTheRightsEachNeeds) {
    struct Row {
        PackageMetadata metadata;
        bool allowed;
    };
    // Fills in only the four fields that the rule depends on; the title stays fixed and the uuid
    // empty.
    const auto with = [](std::string license, std::string owner, std::string author,
                         std::string source) {
        return PackageMetadata{"T", "", std::move(license), std::move(owner), std::move(author),
                               std::move(source)};
    };
    // In these rows a Creative Commons license is satisfied by any one of owner, author or source.
    // Public domain accepts an author but refuses a rights owner, and license names must match in
    // case.
    const Row rows[] = {
        {with("", "", "", ""), true}, // none given: unknown
        {with("unknown", "", "", ""), true},
        {with("public domain", "", "Ann", ""), true},
        {with("public domain", "Ann", "", ""), false},
        {with("cc by-sa", "Ann", "", ""), true},
        {with("cc by", "", "Ann", ""), true},
        {with("cc0", "", "", "NWERC"), true},
        {with("educational", "", "", ""), false},
        {with("permission", "", "", ""), false},
        {with("CC BY-SA", "Ann", "", ""), false},
        {with("gpl", "Ann", "", ""), false},
    };
    for (const Row& row : rows) {
        // The function returns a refusal, so an empty result means allowed.
        EXPECT_EQ(!license_refusal(row.metadata).has_value(), row.allowed)
            << row.metadata.license << "/" << row.metadata.rights_owner;
    }
}

TEST(ProblemUuid, IsANameBasedUuidOfTheShortName) {
    const std::string uuid = problem_uuid("subsetsum");
    EXPECT_EQ(uuid, problem_uuid("subsetsum"));
    EXPECT_NE(uuid, problem_uuid("subsetsum2"));
    // 32 hex digits and 4 hyphens. ASSERT guards the index below: 8 + 1 + 4 + 1 = 14 is the first
    // digit of the third group.
    ASSERT_EQ(uuid.size(), 36U);
    EXPECT_EQ(uuid[14], '5'); // the version of a SHA-1 name-based uuid
    EXPECT_EQ(normalized_uuid(uuid), uuid);
}

TEST(NormalizedUuid, TakesTheHyphenatedFormInEitherCase) {
    // Version 6 here, so a uuid given by hand need not be of the version that problem_uuid makes.
    EXPECT_EQ(normalized_uuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"),
              "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    // In turn: no hyphens, a digit short, a trailing blank, braces, and a letter that is not
    // hexadecimal.
    for (const char* text : {"", "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
                             "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0 ",
                             "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", "0g1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"}) {
        EXPECT_FALSE(normalized_uuid(text)) << text;
    }
}

TEST(PlainText, IsUtf8OnOneLine) {
    for (const char* text : {"Subset Sum", "Émile Öst", "日本", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(is_plain_text(text)) << text;
    }
    // Besides control characters, this covers malformed UTF-8: stray or cut-off sequences,
    // overlong forms, a surrogate, and a value beyond U+10FFFF. A check of lead and continuation
    // bytes alone would let some of these through.
    for (const char* text : {"two\nlines", "tab\there", "\x7f", "\xff", "\xC3", "\xC0\xAF",
                             "\xE0\x80\xAF", "\xF0\x82\x82\xAC", "\xED\xA0\x80",
                             "\xF5\x80\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_plain_text(text)) << text;
    }
}

TEST(ProblemYaml, QuotesEveryValueAndLeavesOutWhatIsNotGiven) {
    // Unquoted, the colon and blank in the name would read as a YAML mapping and "#1" as a
    // comment. Quotes and backslashes inside a value are escaped, and the empty license, owner and
    // author leave no line.
    const PackageMetadata metadata{"A: \"B\" \\ C", "u", "", "", "", "#1"};
    EXPECT_EQ(problem_yaml(metadata, 128), "name: \"A: \\\"B\\\" \\\\ C\"\nuuid: \"u\"\n"
                                           "source: \"#1\"\nlimits:\n  memory: 128\n");
}

} // namespace
} // namespace cases
