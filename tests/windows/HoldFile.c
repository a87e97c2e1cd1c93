/* hold-file FILE READY SECONDS: opens FILE sharing nothing, as Windows holds
 * the file of a running program, writes READY once it holds it, and keeps it
 * for SECONDS (or until killed). The installer's test uses it to show that
 * a file in use stops the uninstaller before it removes anything. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: hold-file FILE READY SECONDS\n");
        return 2;
    }
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold-file: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold-file: cannot write the ready file (error %lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(ready);
    Sleep((DWORD)wcstoul(argv[3], NULL, 10) * 1000);
    CloseHandle(held);
    return 0;
}
