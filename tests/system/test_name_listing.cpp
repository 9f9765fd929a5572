// Tests of completion's folder listings on POSIX, on real folders of their
// own: names kept from one look-up to the next are never shown once the
// folder has changed (a name added, removed, renamed; a link whose target
// became a folder; a change just after a read), and the current folder read
// ahead serves the first look-up there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keys/cp437.h"

namespace {

class NameListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folderName[] = "/tmp/zerak-names-test-XXXXXX";
        ASSERT_NE(mkdtemp(folderName), nullptr);
        folder = folderName;
        ASSERT_NE(getcwd(startFolder, sizeof startFolder), nullptr);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(startFolder), 0);
        std::string remove = "rm -rf '" + folder + "'";
        ASSERT_EQ(system(remove.c_str()), 0);
    }
    void make(const std::string& name) const {
        int file = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        close(file);
    }
    // Long enough for the folder's times to be settled, so that its names
    // may be kept.
    static void letTheFolderSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
    // "name" or "name/" for each match of prefix in the folder, in order.
    std::vector<std::string> lookUp(const std::string& prefix, bool currentFolder = false) {
        NameLookup found{};
        for (int attempt = 0; attempt < 40; ++attempt) {
            found = findNamesInFolder(Text(currentFolder ? "" : folder + "/"), Text(prefix), names, kinds, 100);
            if (found.status != namesStillComing) break;
        }
        EXPECT_EQ(found.status, namesFound);
        std::vector<std::string> shown;
        for (int i = 0; i < found.count && i < 100; ++i) shown.push_back(textToUtf8(names[i]) + (kinds[i] ? "/" : ""));
        return shown;
    }

    std::string folder;
    char startFolder[PATH_MAX];
    Text names[100];
    std::int16_t kinds[100];
};

using Names = std::vector<std::string>;

TEST_F(NameListingTest, KeptNamesGiveWayToEveryChangeOfTheFolder) {
    make("alpha");
    make("beta");
    letTheFolderSettle();
    EXPECT_EQ(lookUp(""), (Names{"alpha", "beta"}));
    EXPECT_EQ(lookUp("a"), (Names{"alpha"}));  // the same folder, unchanged
    make("alps");
    EXPECT_EQ(lookUp("al"), (Names{"alpha", "alps"}));
    letTheFolderSettle();
    EXPECT_EQ(lookUp("al"), (Names{"alpha", "alps"}));
    ASSERT_EQ(unlink((folder + "/alpha").c_str()), 0);
    EXPECT_EQ(lookUp("al"), (Names{"alps"}));
    letTheFolderSettle();
    EXPECT_EQ(lookUp("al"), (Names{"alps"}));
    ASSERT_EQ(rename((folder + "/alps").c_str(), (folder + "/gamma").c_str()), 0);
    EXPECT_EQ(lookUp(""), (Names{"beta", "gamma"}));
    letTheFolderSettle();
    ASSERT_EQ(mkdir((folder + "/delta").c_str(), 0755), 0);
    EXPECT_EQ(lookUp(""), (Names{"beta", "delta/", "gamma"}));
}

// Changes right after a read, within the same tick of the file system's
// clock, are seen too.
TEST_F(NameListingTest, ChangesRightAfterAReadAreSeen) {
    for (int i = 0; i < 20; ++i) {
        make("n" + std::to_string(100 + i));
        EXPECT_EQ(lookUp("n").size(), static_cast<size_t>(i + 1)) << i;
    }
}

// A link's kind is its target's, which can change with no change to the
// folder that holds the link.
TEST_F(NameListingTest, ALinkWhoseTargetBecomesAFolderIsShownAsOne) {
    ASSERT_EQ(mkdir((folder + "/inner").c_str(), 0755), 0);
    ASSERT_EQ(symlink((folder + "/inner/target").c_str(), (folder + "/link").c_str()), 0);
    letTheFolderSettle();
    EXPECT_EQ(lookUp("l"), (Names{"link"}));
    ASSERT_EQ(mkdir((folder + "/inner/target").c_str(), 0755), 0);
    EXPECT_EQ(lookUp("l"), (Names{"link/"}));
}

// The current folder read ahead serves the first look-up there, and is
// checked against the folder as any kept listing is.
TEST_F(NameListingTest, TheCurrentFolderReadAheadServesTheFirstLookUp) {
    for (int i = 0; i < 50; ++i) make("f" + std::to_string(i));
    letTheFolderSettle();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    readCurrentFolderAhead();
    EXPECT_EQ(lookUp("f4", true).size(), 11u);  // f4 and f40-f49
    make("f4x");
    EXPECT_EQ(lookUp("f4", true).size(), 12u);
    readCurrentFolderAhead();  // the same folder: not read again
    EXPECT_EQ(lookUp("f4x", true), (Names{"f4x"}));
}

}  // namespace
