// A library another test library needs, for the loader's test of a missing
// dependency.
#include "platform/CallingConvention.h"

extern "C" __declspec(dllexport) int YOKLAMA_STDCALL ProbeDependencyOffset() {
    return 1000;
}
