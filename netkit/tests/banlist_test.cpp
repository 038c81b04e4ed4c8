// Ban entries: the matching rule and what adding and removing accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "banlist.h"

namespace {

TEST(BanList, MatchingRule) {
    struct Case {
        const char* entry;
        const char* address;
        bool matches;
    } cases[] = {
        {"10.0.0.1", "10.0.0.1", true},
        {"10.0.0.1", "10.0.0.12", false},   // prefix is not equality
        {"10.0.0.12", "10.0.0.1", false},
        {"10.0.*", "10.0.3.7", true},
        {"10.0.*", "10.0.", false},          // the star stands where the address ended
        {"10.0.0.*", "10.0.0.", false},
        {"10.0.0.*", "10.0.0.255", true},
        {"10.0.*", "10.1.3.7", false},      // they differ before the star
        {"*", "1.2.3.4", true},
        {"1*", "1.2.3.4", true},            // first difference: '*' against '.'
        {"12.*", "1.2.3.4", false},         // first difference: '2' against '.'
        {"10.*.0.1", "10.9.9.9", true},     // everything after the star is ignored
        {"10.0.0.1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(netkit::BanEntryMatches(c.entry, c.address), c.matches) << c.entry << " vs " << c.address;
}

TEST(BanList, AddIgnoresBadAndRepeatedTextsAndRemoveNeedsTheWholeText) {
    netkit::BanList bans;
    bans.Add("");
    bans.Add("1234567890123456");  // 16 characters
    bans.Add(nullptr);
    EXPECT_TRUE(bans.Empty());

    bans.Add("123.123.123.123");  // 15 characters is fine
    bans.Add("10.0.*");
    bans.Add("10.0.*");
    EXPECT_TRUE(bans.Matches("10.0.4.4"));
    EXPECT_TRUE(bans.Matches("123.123.123.123"));

    bans.Remove("10.0.4.4");  // not an entry, even though it matches one
    bans.Remove("10.0.");
    EXPECT_TRUE(bans.Matches("10.0.4.4"));
    bans.Remove("10.0.*");  // one removal: it was listed once
    EXPECT_FALSE(bans.Matches("10.0.4.4"));
    EXPECT_FALSE(bans.Empty());
    bans.Clear();
    EXPECT_TRUE(bans.Empty());
    EXPECT_FALSE(bans.Matches("123.123.123.123"));
}

TEST(BanList, IndexedMatchingAgreesWithTheRuleOverEveryEntry) {
    const std::vector<std::string> entries = {
        "10.0.0.1", "10.0.*", "10.0.0.*", "1*", "12.*", "10.*.0.1", "*", "192.168.1.1*", "5.5.5.5", "7.*.*",
        "1*.2*", "10.0.*"};
    const char* addresses[] = {"10.0.0.1", "10.0.0.12", "10.0.3.7", "10.0.", "10.0.0.", "10.1.3.7", "1.2.3.4",
                               "12.9.9.9", "192.168.1.1", "192.168.1.10", "5.5.5.5", "5.5.5.55", "7.1.1.1",
                               "7.", "1*.2*", "", "1234567890123456789"};
    // Each entry alone, then every entry at once, against the rule applied one entry at a time.
    for (std::size_t only = 0; only <= entries.size(); ++only) {
        std::vector<std::string> listed = only < entries.size() ? std::vector<std::string>{entries[only]} : entries;
        netkit::BanList bans;
        bans.Replace(listed);
        for (const char* address : addresses) {
            bool expected = std::any_of(listed.begin(), listed.end(),
                                        [&](const std::string& e) { return netkit::BanEntryMatches(e, address); });
            EXPECT_EQ(bans.Matches(address), expected) << address << " with " << listed.size() << " entries";
        }
    }
}

TEST(BanList, ReplaceSwapsTheWholeListAndRemovalKeepsTheIndexRight) {
    netkit::BanList bans;
    bans.Add("1.1.1.1");
    bans.Replace({"2.2.*", "2.2.*", "", "3.3.3.3"});
    EXPECT_FALSE(bans.Matches("1.1.1.1"));
    EXPECT_TRUE(bans.Matches("2.2.9.9"));
    EXPECT_TRUE(bans.Matches("3.3.3.3"));
    bans.Remove("2.2.*");  // listed once, however often it was given
    EXPECT_FALSE(bans.Matches("2.2.9.9"));
    bans.Replace({});
    EXPECT_TRUE(bans.Empty());
}

}  // namespace
