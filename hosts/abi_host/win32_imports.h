// The few kernel32 entry points the host calls, declared here so that the
// host depends on no SDK header.
#pragma once

#include "engine_types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HANDLE = void*;
using BOOL = int;
using DWORD = unsigned long;
using FARPROC = int(__stdcall*)();

inline constexpr DWORD kStdOutputHandle = static_cast<DWORD>(-11);

extern "C" {
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char* fileName);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* procName);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) DWORD __stdcall GetLastError();
__declspec(dllimport) HANDLE __stdcall GetStdHandle(DWORD which);
__declspec(dllimport) BOOL
    __stdcall WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);
[[noreturn]] __declspec(dllimport) void __stdcall ExitProcess(unsigned int exitCode);
}
