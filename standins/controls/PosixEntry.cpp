// The controls library's entry on POSIX systems, where the control host finds
// it through its registry file (controls.reg).
#include "Controls.h"

// A fresh control for a registered class identifier (upper case, braced), or
// null.
extern "C" __attribute__((visibility("default"))) yoklama::platform::DispatchObject*
YoklamaCreateControl(const char* clsid) {
    return standins::createControl(clsid).release();
}
