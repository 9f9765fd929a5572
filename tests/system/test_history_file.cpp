// Tests of the history file on POSIX, on real files in a folder of their own:
// the mode it is made with, appends from two processes at once, a full disk,
// a torn last line, a file that is not text, and the cut to the last lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"

namespace {

class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folderName[] = "/tmp/zerak-history-test-XXXXXX";
        ASSERT_NE(mkdtemp(folderName), nullptr);
        folder = folderName;
        path = folder + "/history";
        unsetenv("ZERAK_HISTORY");
    }
    void TearDown() override {
        openHistoryFile(nullptr, lines, 0, problem);  // closes the file
        std::string remove = "rm -rf '" + folder + "'";
        ASSERT_EQ(system(remove.c_str()), 0);
    }
    std::string contents() const {
        std::ifstream file(path, std::ios::binary);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }
    void write(const std::string& bytes) const {
        std::ofstream file(path, std::ios::binary);
        file << bytes;
    }
    int open(int limit = 10000) { return openHistoryFile(path.c_str(), lines, limit, problem); }

    std::string folder;
    std::string path;
    Text lines[20000];
    Text problem;
};

TEST_F(HistoryFileTest, MadeWithMode600AndReadBack) {
    ::umask(0);
    EXPECT_EQ(open(), 0);
    ::umask(022);
    struct stat made;
    ASSERT_EQ(stat(path.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
    appendHistoryLine("ls -l");
    appendHistoryLine(Text("echo \x82"));  // CP437's é, as UTF-8 in the file
    EXPECT_EQ(contents(), "ls -l\necho \xC3\xA9\n");
    EXPECT_EQ(open(), 2);
    EXPECT_EQ(lines[1], Text("echo \x82"));
}

TEST_F(HistoryFileTest, TwoProcessesAppendingAtOnceLoseNothing) {
    ASSERT_EQ(open(), 0);
    constexpr int count = 400;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            openHistoryFile(path.c_str(), lines, 10000, problem);
            for (int i = 0; i < count; ++i)
                appendHistoryLine(Text(std::string(1, static_cast<char>('a' + child)) + " line " + std::to_string(i) +
                                       " " + std::string(200, 'x')));
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream file(contents());
    std::vector<int> next(2, 0);
    std::string line;
    int total = 0;
    while (std::getline(file, line)) {
        ++total;
        const int child = line[0] - 'a';
        ASSERT_TRUE(child == 0 || child == 1) << line.substr(0, 40);
        EXPECT_EQ(line, std::string(1, line[0]) + " line " + std::to_string(next[child]) + " " + std::string(200, 'x'));
        ++next[child];
    }
    EXPECT_EQ(total, 2 * count);
}

// A disk that takes no more: the line that does not fit is taken back whole,
// and goes in with the next append once there is room.
TEST_F(HistoryFileTest, AFullDiskLosesNoEarlierLine) {
    write("first\nsecond\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        openHistoryFile(path.c_str(), lines, 10000, problem);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        struct rlimit full = {20, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        appendHistoryLine("a line too long for what is left");
        std::ifstream file(path, std::ios::binary);
        std::stringstream all;
        all << file.rdbuf();
        if (all.str() != "first\nsecond\n") _exit(3);
        setrlimit(RLIMIT_FSIZE, &limit);
        appendHistoryLine("third");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the file changed when the disk was full";
    EXPECT_EQ(contents(), "first\nsecond\na line too long for what is left\nthird\n");
}

TEST_F(HistoryFileTest, ATornLastLineIsCutBeforeTheNext) {
    write("one\ntw");
    EXPECT_EQ(open(), 1);
    appendHistoryLine("three");
    EXPECT_EQ(contents(), "one\nthree\n");
}

TEST_F(HistoryFileTest, AFileThatIsNotTextIsRefusedAndLeftAlone) {
    const std::string binary("ok\n\x7f" "ELF\x02\x01\x00\x00\n", 12);
    write(binary);
    EXPECT_EQ(open(), -1);
    EXPECT_EQ(problem, Text("History file " + path + ": line 2 is not text; going on without it."));
    appendHistoryLine("ls");
    EXPECT_EQ(contents(), binary);
}

TEST_F(HistoryFileTest, AFolderIsNoHistoryFile) {
    EXPECT_EQ(openHistoryFile(folder.c_str(), lines, 10, problem), -1);
    EXPECT_NE(problem.find(Text("Is a directory")), Text::npos);
}

// Past its limit by a thousand lines the file is cut to its last lines, by
// a copy renamed over it; another zerak's next append goes to the new file.
TEST_F(HistoryFileTest, CutToTheLastLinesOnceGrownPastThem) {
    ASSERT_EQ(open(10), 0);
    ::chmod(path.c_str(), 0640);
    for (int i = 1; i <= 1011; ++i) appendHistoryLine(Text("echo " + std::to_string(i)));
    std::string kept;
    for (int i = 1002; i <= 1011; ++i) kept += "echo " + std::to_string(i) + "\n";
    EXPECT_EQ(contents(), kept);
    struct stat cut;
    ASSERT_EQ(stat(path.c_str(), &cut), 0);
    EXPECT_EQ(cut.st_mode & 07777, 0640u);  // the file's own mode kept
    appendHistoryLine("after the cut");
    EXPECT_EQ(contents(), kept + "after the cut\n");
    EXPECT_EQ(open(10), 10);
    EXPECT_EQ(lines[9], Text("after the cut"));
}

TEST_F(HistoryFileTest, TheEnvironmentNamesItWhenNoOptionDoes) {
    setenv("ZERAK_HISTORY", path.c_str(), 1);
    write("from the environment\n");
    EXPECT_EQ(openHistoryFile(nullptr, lines, 10, problem), 1);
    setenv("ZERAK_HISTORY", "", 1);
    EXPECT_EQ(openHistoryFile(nullptr, lines, 10, problem), 0);
    unsetenv("ZERAK_HISTORY");
}

}  // namespace
