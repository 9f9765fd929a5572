// zcmd's system calls on x86-64 Linux without the C library: the entry point
// the kernel jumps to, the raw calls, and the few memory routines the compiler
// may call on its own. Starting zcmd this way costs two page faults instead of
// the C library's two dozen, and zcmd starts twice for every line typed.
#include <asm/stat.h>
#include <asm/unistd.h>
#include <linux/fcntl.h>

#include "zcmd/system.h"

namespace {

long systemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
    long result;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

long pointer(const void* p) { return reinterpret_cast<long>(p); }

}  // namespace

namespace zcmd::sys {

long write(int fd, const void* bytes, size_t length) {
    return systemCall(__NR_write, fd, pointer(bytes), static_cast<long>(length));
}

int execve(const char* path, char* const argv[], char* const environment[]) {
    return static_cast<int>(systemCall(__NR_execve, pointer(path), pointer(argv), pointer(environment)));
}

int identify(const char* path, unsigned long& device, unsigned long& inode, bool& regular) {
    struct stat status {};
    long result = systemCall(__NR_newfstatat, AT_FDCWD, pointer(path), pointer(&status), 0);
    if (result != 0) return static_cast<int>(result);
    device = status.st_dev;
    inode = status.st_ino;
    regular = (status.st_mode & 0170000) == 0100000;
    return 0;
}

int canExecute(const char* path) {
    constexpr long executePermission = 1;  // X_OK
    return static_cast<int>(systemCall(__NR_faccessat, AT_FDCWD, pointer(path), executePermission));
}

long currentFolder(char* buffer, size_t size) {
    return systemCall(__NR_getcwd, pointer(buffer), static_cast<long>(size));
}

bool descriptorIsOpen(int fd) { return systemCall(__NR_fcntl, fd, F_GETFD) >= 0; }

int close(int fd) { return static_cast<int>(systemCall(__NR_close, fd)); }

int duplicate(int from, int to) { return static_cast<int>(systemCall(__NR_dup3, from, to, 0)); }

int openForWriting(const char* path) {
    return static_cast<int>(systemCall(__NR_openat, AT_FDCWD, pointer(path), O_WRONLY | O_CLOEXEC));
}

void exit(int status) {
    for (;;) systemCall(__NR_exit_group, status);
}

}  // namespace zcmd::sys

// The compiler may turn loops and copies into calls of these.
extern "C" {

void* memcpy(void* destination, const void* source, size_t length) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    while (length--) *to++ = *from++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t length) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        while (length--) *to++ = *from++;
    } else {
        while (length--) to[length] = from[length];
    }
    return destination;
}

void* memset(void* destination, int value, size_t length) {
    auto* to = static_cast<unsigned char*>(destination);
    while (length--) *to++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, size_t length) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; length--; ++a, ++b)
        if (*a != *b) return *a - *b;
    return 0;
}

size_t strlen(const char* text) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
}

// The kernel starts the program here with the stack holding argc, the
// arguments, a null, the environment and a null.
[[noreturn]] void startZcmd(long* stack) {
    int argc = static_cast<int>(stack[0]);
    char** argv = reinterpret_cast<char**>(stack + 1);
    char** environment = argv + argc + 1;
    zcmd::sys::exit(zcmd::runZcmd(argc, argv, environment));
}

}  // extern "C"

asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "    xor %rbp, %rbp\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call startZcmd\n"
    "    hlt\n");
