#pragma once

#include <cerrno>
#include <string>

namespace yoklama::test {

// Makes this process's writes to one file fail, or kills the process at one,
// while the fault lives: a full disk that only that file's filesystem has, or a
// kill between two files' writes. Linked into a test executable, it stands in
// for the C library's write (the calls of other files still reach the system).
// One fault at a time.
class WriteFault {
public:
    enum class Action {
        Fail, // the write takes nothing and fails with the given error
        Kill, // the process gets SIGKILL before the write reaches the file
    };
    // From the nth write (counted from 1) to a file whose name ends with name.
    WriteFault(std::string name, Action action, int fromWrite = 1, int error = ENOSPC);
    ~WriteFault();
    WriteFault(const WriteFault&) = delete;
    WriteFault& operator=(const WriteFault&) = delete;

    // Read by the stand-in for write.
    std::string name;
    Action action;
    int fromWrite;
    int error;
    int seen = 0;
};

} // namespace yoklama::test
