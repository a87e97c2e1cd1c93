// Prints a password protected for the current Windows user, as the window
// stores it in the settings file: protect-password.exe 4321
#include "platform/DataProtection.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: protect-password.exe PASSWORD\n", stderr);
        return 2;
    }
    try {
        std::printf("%s\n", yoklama::platform::makeDataProtection()->protect(argv[1]).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "protect-password: %s\n", e.what());
        return 1;
    }
    return 0;
}
