// yoklama-sheet-server: opens one workbook and answers requests for blocks of
// its cells on its standard input and output (one socket) until the other side
// closes it.
#include "Server.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Address space is what the sanitizers' shadow memory takes plenty of.
#if defined(__SANITIZE_ADDRESS__)
#define YOKLAMA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through the macro tested first; either way
// limitResources leaves the address space alone.
#define YOKLAMA_SANITIZED 1
#endif
#endif

namespace {

using namespace standins::sheet;

// One read may bring fewer bytes than asked, so it goes on until n are there. False means the end
// or an error, even after some bytes have come.
bool readFull(int fd, char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        // A signal came before any byte was moved; nothing is lost by trying again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeFull(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool send(const std::string& payload) {
    std::string head;
    // The length leaves out its own four bytes. Requests come in with the same head.
    frames::putU32(head, static_cast<std::uint32_t>(payload.size()));
    return writeFull(STDOUT_FILENO, head) && writeFull(STDOUT_FILENO, payload);
}

bool sendError(const std::string& why) {
    // The same form that readBlock turns back into a BookError with this text.
    std::string e(1, 'E');
    frames::putText(e, why);
    return send(e);
}

// A file that keeps a reader busy beyond any sensible time, or that makes it
// take memory beyond any sensible size, ends this process.
void limitResources() {
    // Seconds of processor time, not of waiting, so an idle process is not ended. The soft limit
    // raises SIGXCPU and the hard one kills.
    const rlimit cpu{120, 130};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef YOKLAMA_SANITIZED
    // 8 << 30 bytes is 8 GiB. Past it allocations fail, which main reports as a lack of memory.
    const rlimit memory{8ull << 30, 8ull << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a closed socket then fails with an error instead of killing the process, and send
    // returns false.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2)
        return 64;
    limitResources();

    std::unique_ptr<Book> book;
    try {
        book = openBook(std::filesystem::path(argv[1]));
    } catch (const BookError& e) {
        // The failure travels in the frame, not in the exit code, which stays 0.
        sendError(e.what());
        return 0;
    } catch (const std::bad_alloc&) {
        sendError("bellek yetmedi");
        return 0;
    }
    // The opening answer: 'O', the number of sheets, then name, first row, first column, last row
    // and last column for each.
    std::string opened(1, 'O');
    frames::putU32(opened, static_cast<std::uint32_t>(book->sheetCount()));
    for (int i = 0; i < book->sheetCount(); ++i) {
        const Sheet& s = book->sheet(i);
        frames::putText(opened, s.name());
        frames::putI32(opened, s.firstRow());
        frames::putI32(opened, s.firstColumn());
        frames::putI32(opened, s.lastRow());
        frames::putI32(opened, s.lastColumn());
    }
    if (!send(opened))
        return 0;

    for (;;) {
        char head[4];
        if (!readFull(STDIN_FILENO, head, sizeof head))
            return 0; // the other side is done
        const std::uint32_t n = frames::Reader(std::string_view(head, 4)).u32();
        // Tested before the request's buffer is allocated, so a wild length costs no memory.
        if (n > frames::MaxFrame)
            return 65;
        std::string request(n, '\0');
        if (!readFull(STDIN_FILENO, request.data(), n))
            return 0;
        std::string answer;
        // A request that fails gets an 'E' answer and the loop goes on to the next.
        try {
            frames::Reader r(request);
            if (r.byte() != 'R')
                throw BookError("tanınmayan istek");
            const std::uint32_t sheet = r.u32();
            Place at;
            at.row = r.i32();
            at.column = r.i32();
            // Compared unsigned, so a number too large for int is refused before the cast below.
            if (sheet >= static_cast<std::uint32_t>(book->sheetCount()))
                throw BookError("çalışma sayfası yok");
            if (at.row < 1 || at.row > MaxRows || at.column < 1 || at.column > MaxColumns)
                throw BookError("hücre adresi sayfanın dışında");
            answer = frames::blockFrame(book->sheet(static_cast<int>(sheet)), at);
        } catch (const std::bad_alloc&) {
            // bad_alloc has its own handler ahead of std::exception, its base, which would
            // otherwise take it and send what() instead.
            answer.assign(1, 'E');
            frames::putText(answer, "bellek yetmedi");
        } catch (const std::exception& e) {
            answer.assign(1, 'E');
            frames::putText(answer, e.what());
        }
        if (!send(answer))
            return 0;
    }
}
