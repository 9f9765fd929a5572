// The search path read into its folders, and the programs found in several
// of them kept once each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/completion/names.h"

namespace {

struct PathCase {
    std::string path;
    std::vector<std::string> folders;
};

TEST(SearchPathTest, FoldersInOrderWithoutEmptyEntries) {
    const PathCase cases[] = {
        {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
        {"/bin", {"/bin"}},
        {"", {}},
        {":/bin::/usr/bin:", {"/bin", "/usr/bin"}},  // the current folder left out
        {"relative:/bin", {"relative", "/bin"}},
        {":", {}},
    };
    for (const PathCase& c : cases) EXPECT_EQ(searchPathFolders(c.path, ':'), c.folders) << c.path;
    EXPECT_EQ(searchPathFolders("C:\\bin;D:\\tools", ';'), (std::vector<std::string>{"C:\\bin", "D:\\tools"}));
}

TEST(SearchPathTest, AProgramInTwoFoldersIsOneName) {
    std::vector<FoundName> programs = {{"zcmd", false}, {"ls", false}, {"zcmd", false}, {"cat", false}};
    keepEachProgramOnce(programs);
    EXPECT_EQ(programs, (std::vector<FoundName>{{"cat", false}, {"ls", false}, {"zcmd", false}}));
}

}  // namespace
