#include "platform/Process.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace yoklama::platform {
namespace {

// Only a terminal takes a line redrawn in place: a file, a pipe and a device
// that is no terminal (the null device among them) do not.
struct StreamCase {
    const char* name;
    // Opens the stream to ask about; the fds it leaves open are closed after.
    std::function<std::FILE*(std::vector<int>&)> open;
    bool terminal;
};
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ProcessTest, TellsATerminalFromEverythingElse) {
    std::vector<int> fds;
    std::FILE* f = GetParam().open(fds);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(isTerminal(f), GetParam().terminal);
    std::fclose(f);
    for (int fd : fds)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessTest,
    ::testing::Values(StreamCase{"file", [](std::vector<int>&) { return std::tmpfile(); }, false},
                      StreamCase{"nullDevice", [](std::vector<int>&) { return std::fopen("/dev/null", "w"); },
                                 false},
                      StreamCase{"pipe",
                                 [](std::vector<int>& fds) {
                                     int p[2];
                                     if (::pipe(p) != 0)
                                         return static_cast<std::FILE*>(nullptr);
                                     fds.push_back(p[0]);
                                     return ::fdopen(p[1], "w");
                                 },
                                 false},
                      StreamCase{"pseudoTerminal",
                                 [](std::vector<int>& fds) {
                                     int master = -1, slave = -1;
                                     if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
                                         return static_cast<std::FILE*>(nullptr);
                                     fds.push_back(master);
                                     return ::fdopen(slave, "w");
                                 },
                                 true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProcessTest, NoStreamIsNoTerminal) {
    EXPECT_FALSE(isTerminal(nullptr));
}

} // namespace
} // namespace yoklama::platform
