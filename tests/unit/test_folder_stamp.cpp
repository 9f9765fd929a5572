// Tests of when a folder's names, once read, may serve a later look-up: the
// same folder with the same size and times, settled when read (its times
// more than a tick of the file system's clock before the reading), and no
// name's kind taken from a link's target.
#include <gtest/gtest.h>

#include "console/completion/folder_stamp.h"

namespace {

constexpr long long second = 1000000000LL;

FolderStamp stamp(long long modifiedNs, long long changedNs) {
    FolderStamp s;
    s.device = 8;
    s.node = 1234;
    s.size = 4096;
    s.modifiedNs = modifiedNs;
    s.changedNs = changedNs;
    return s;
}

TEST(FolderStamp, AnyDifferenceIsAnotherFolder) {
    const FolderStamp base = stamp(10 * second, 11 * second);
    EXPECT_TRUE(sameFolder(base, base));
    FolderStamp changed[5] = {base, base, base, base, base};
    changed[0].device = 9;
    changed[1].node = 1235;
    changed[2].size = 8192;
    changed[3].modifiedNs += 1;
    changed[4].changedNs += 1;
    for (const FolderStamp& other : changed) EXPECT_FALSE(sameFolder(base, other));
}

struct KeepCase {
    const char* name;
    long long modifiedNs, changedNs, readAtNs;
    bool kindFromTarget;
    bool kept;
};

const KeepCase keepCases[] = {
    {"SettledLongBefore", 1 * second, 1 * second, 5 * second, false, true},
    {"JustPastATick", 0, 0, unsettledNanoseconds + 1, false, true},
    {"WithinATick", 0, 0, unsettledNanoseconds, false, false},
    {"ChangedTimeUnsettled", 0, 5 * second - 1, 5 * second, false, false},
    {"TimesAfterTheReading", 6 * second, 6 * second, 5 * second, false, false},
    {"AKindFromALinksTarget", 1 * second, 1 * second, 5 * second, true, false},
};

class KeepTest : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepTest, NamesAreKeptOnlyWhenSettled) {
    const KeepCase& c = GetParam();
    FolderReading reading;
    reading.readAtNs = c.readAtNs;
    reading.kindFromTarget = c.kindFromTarget;
    EXPECT_EQ(namesMayBeKept(stamp(c.modifiedNs, c.changedNs), reading), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepTest, testing::ValuesIn(keepCases),
                         [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

}  // namespace
