/* Preloaded into Wine's 32-bit loader when it runs under qemu-i386 (see
 * tools/wine32/wine32): two things qemu-user 7.2 does otherwise than the kernel,
 * which Wine relies on.
 *
 * 1. MAP_FIXED_NOREPLACE is taken for a mere hint: when the address asked for
 *    is taken, qemu maps elsewhere instead of failing with EEXIST. Wine
 *    reserves the 32-bit address space with such calls, halving a range until
 *    a piece fits; given other addresses it keeps those above 2 GB and then
 *    probes the upper half of the address space 64 KB at a time, each probe
 *    searched page by page by qemu: a minute of CPU before any program starts.
 *    A mapping placed anywhere but where it was asked for is undone here and
 *    refused, as the kernel would.
 *
 * 2. The descriptor table that thread-local segments are read from is one for
 *    all threads (the kernel keeps the thread-local entries per thread): a
 *    thread that reloads a segment register after another thread set the
 *    same entry gets the other thread's base. Wine reloads %fs (its TEB) and
 *    %gs (the C library's thread data) whenever it restores a whole context,
 *    as after every exception, so the first exception after a second thread
 *    started corrupted the thread that took it. Here every thread gets
 *    entries of its own in the local descriptor table instead: Wine is told
 *    there are no thread-local entries (and puts its TEB in the local table,
 *    as it does on kernels without them), and the C library's thread data is
 *    moved there when the process and each thread start.
 *
 * Built freestanding for i386 (gcc -m32 -ffreestanding -nostdlib -shared):
 * these machines have no 32-bit C library to link against; the functions
 * called are found in the loader's own C library when it starts. */

typedef unsigned int size_t;

#define MAP_FAILED ((void*)-1)
#define MAP_FIXED_NOREPLACE 0x100000
#define EEXIST 17
#define RTLD_NEXT ((void*)-1l)

extern void* dlsym(void* handle, const char* name);
extern int munmap(void* addr, size_t length);
extern int* __errno_location(void);

/* --- 1. mappings at a fixed address that must not replace ---------------- */

static void* refuse_elsewhere(void* wanted, void* got, size_t length, int flags) {
    if (!(flags & MAP_FIXED_NOREPLACE) || got == MAP_FAILED || got == wanted)
        return got;
    munmap(got, length);
    *__errno_location() = EEXIST;
    return MAP_FAILED;
}

typedef void* (*mmap64_fn)(void*, size_t, int, int, int, long long);
typedef void* (*mmap_fn)(void*, size_t, int, int, int, long);

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, long long offset) {
    static mmap64_fn next;
    if (!next)
        next = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
    return refuse_elsewhere(addr, next(addr, length, prot, flags, fd, offset), length, flags);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, long offset) {
    static mmap_fn next;
    if (!next)
        next = (mmap_fn)dlsym(RTLD_NEXT, "mmap");
    return refuse_elsewhere(addr, next(addr, length, prot, flags, fd, offset), length, flags);
}

/* --- 2. segments of one's own ------------------------------------------------ */

#define SYS_set_thread_area 243
#define SYS_modify_ldt 123
#define ENOSYS 38
#define EAGAIN 11

typedef long (*syscall_fn)(long, long, long, long, long, long, long);

/* Wine asks for a thread-local entry through syscall(); the C library's own
 * requests do not pass here. */
long syscall(long number, long a, long b, long c, long d, long e, long f) {
    static syscall_fn next;
    if (number == SYS_set_thread_area) {
        *__errno_location() = ENOSYS;
        return -1;
    }
    if (!next)
        next = (syscall_fn)dlsym(RTLD_NEXT, "syscall");
    return next(number, a, b, c, d, e, f);
}

/* The C library's thread data moves to a local descriptor table entry of the
 * thread's own. Wine allocates its own entries from 512 up when %gs is found
 * in the local table, so entries below are free for this. They are handed
 * out round robin and given back when a thread ends, so an entry is taken
 * again only long after the thread that had it is gone. */

#define FIRST_ENTRY 1
#define ENTRIES 511
#define GLIBC_TLS_SELECTOR ((6 << 3) | 3)

struct user_desc {
    unsigned int entry_number;
    unsigned int base_addr;
    unsigned int limit;
    unsigned int flags; /* seg_32bit:1 contents:2 read_exec_only:1 limit_in_pages:1 not_present:1 useable:1 */
};

static volatile int entry_used[ENTRIES];
static volatile int next_entry;

static int take_entry(void) {
    for (int tries = 0; tries < ENTRIES; ++tries) {
        int i = __sync_fetch_and_add(&next_entry, 1) % ENTRIES;
        if (__sync_bool_compare_and_swap(&entry_used[i], 0, 1))
            return FIRST_ENTRY + i;
    }
    return -1;
}

extern int pthread_key_create(unsigned int* key, void (*destructor)(void*));
extern int pthread_setspecific(unsigned int key, const void* value);
extern void* malloc(size_t size);
extern void free(void* ptr);

static unsigned int entry_key;

static void give_back_entry(void* value) {
    entry_used[(int)(long)value - 1 - FIRST_ENTRY] = 0;
}

/* Moves the calling thread's C library data, found at base, to an entry of
 * its own. */
static void move_thread_data_to_own_entry(unsigned int base) {
    int entry = take_entry();
    if (entry >= 0) {
        struct user_desc desc = {(unsigned int)entry, base, 0xfffff, 1 | (1 << 4) | (1 << 6)};
        if (syscall(SYS_modify_ldt, 0x11, (long)&desc, sizeof desc, 0, 0, 0) == 0) {
            unsigned int selector = ((unsigned int)entry << 3) | 7;
            __asm__ volatile("movl %0, %%gs" : : "r"(selector));
            pthread_setspecific(entry_key, (void*)(long)(entry + 1));
            return;
        }
        entry_used[entry - FIRST_ENTRY] = 0;
    }
    /* None free: the thread stays on the shared entry. */
}

/* The C library starts a thread through the thread-local entry that the
 * creating thread's %gs names, and qemu loads the new thread's %gs from it.
 * So the creating thread goes back to that entry for the moment, with its
 * own base written there again (others may have written theirs since), one
 * thread at a time. The new thread reads its base and moves to an entry of
 * its own before it runs anything else. */
static volatile int starting_a_thread;

extern int sched_yield(void);

static long real_syscall(long number, long a, long b, long c) {
    static syscall_fn next;
    if (!next)
        next = (syscall_fn)dlsym(RTLD_NEXT, "syscall");
    return next(number, a, b, c, 0, 0, 0);
}

struct thread_start {
    void* (*start)(void*);
    void* arg;
};

static void* start_with_own_entry(void* p) {
    struct thread_start s = *(struct thread_start*)p;
    unsigned int base;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(base));
    move_thread_data_to_own_entry(base);
    free(p);
    return s.start(s.arg);
}

typedef int (*pthread_create_fn)(unsigned long*, const void*, void* (*)(void*), void*);

int pthread_create(unsigned long* thread, const void* attr, void* (*start)(void*), void* arg) {
    static pthread_create_fn next;
    if (!next)
        next = (pthread_create_fn)dlsym(RTLD_NEXT, "pthread_create");
    unsigned int own_selector, base;
    __asm__ volatile("movl %%gs, %0\n\tmovl %%gs:0, %1" : "=r"(own_selector), "=r"(base));
    if (!(own_selector & 4))
        return next(thread, attr, start, arg); /* still on the thread-local entry */
    struct thread_start* s = malloc(sizeof *s);
    if (!s)
        return EAGAIN;
    s->start = start;
    s->arg = arg;
    while (__sync_lock_test_and_set(&starting_a_thread, 1))
        sched_yield();
    struct user_desc desc = {GLIBC_TLS_SELECTOR >> 3, base, 0xfffff, 1 | (1 << 4) | (1 << 6)};
    int result;
    if (real_syscall(SYS_set_thread_area, (long)&desc, 0, 0) == 0) {
        __asm__ volatile("movl %0, %%gs" : : "r"(GLIBC_TLS_SELECTOR));
        result = next(thread, attr, start_with_own_entry, s);
        __asm__ volatile("movl %0, %%gs" : : "r"(own_selector));
    } else {
        result = EAGAIN;
    }
    __sync_lock_release(&starting_a_thread);
    if (result != 0)
        free(s);
    return result;
}

__attribute__((constructor)) static void move_main_thread(void) {
    unsigned int base;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(base));
    pthread_key_create(&entry_key, give_back_entry);
    move_thread_data_to_own_entry(base);
}
