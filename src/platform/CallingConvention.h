#pragma once

// The calling convention of a Windows library's exported functions; the
// platform's own one elsewhere.
#if defined(_WIN32)
#define YOKLAMA_STDCALL __stdcall
#else
#define YOKLAMA_STDCALL
#endif
