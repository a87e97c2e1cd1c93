// A library that cannot load without probe_dependency.dll beside it.
#include "platform/CallingConvention.h"

extern "C" __declspec(dllimport) int YOKLAMA_STDCALL ProbeDependencyOffset();

extern "C" __declspec(dllexport) int YOKLAMA_STDCALL ProbeThroughDependency(int x) {
    return x * 2 + 1 + ProbeDependencyOffset();
}
