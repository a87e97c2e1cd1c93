// A library with one export, for the loader's tests.
#include "platform/CallingConvention.h"

extern "C" __attribute__((visibility("default"))) int YOKLAMA_STDCALL ProbeAnswer(int x) {
    return x * 2 + 1;
}
