// The few kernel32, user32 and gdi32 entry points the host calls, declared
// here so that the host depends on no SDK header.
#pragma once

#include "engine_types.h"

// Declares by hand the Windows types, constants and functions that a host needs to load a library,
// open a window, pump its messages and write to standard output. The handle structs are only
// named, never defined, so their pointers are distinct types that the compiler won't mix up. HWND,
// HDC and RECT are not declared here and come from engine_types.h. Since no system header checks
// these declarations, field order, widths and calling convention must match the 32-bit Windows ABI
// exactly.
struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using HINSTANCE = HINSTANCE__*;
struct HICON__;
struct HBRUSH__;
struct HMENU__;
using HANDLE = void*;
using BOOL = int;
using UINT = unsigned int;
using DWORD = unsigned long;
using LONG = long;
using ATOM = unsigned short;
using WPARAM = unsigned int;
using LPARAM = long;
using LRESULT = long;
using FARPROC = int(__stdcall*)();
using WNDPROC = LRESULT(__stdcall*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};

// Windows reads this struct by offset, so the fields must keep this order even where a caller
// leaves some at zero.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON__* hIcon;
  HICON__* hCursor;
  HBRUSH__* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// These sizes hold only with 4-byte pointers and longs, so a 64-bit build stops here. WNDCLASSA is
// ten 4-byte fields, 40 bytes; MSG is five such fields plus the 8-byte POINT, 28 bytes.
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(WNDCLASSA) == 40);
static_assert(sizeof(MSG) == 28);

// The API takes this negative id as an unsigned DWORD, so -11 wraps to 0xFFFFFFF5.
inline constexpr DWORD kStdOutputHandle = static_cast<DWORD>(-11);
inline constexpr DWORD kOverlappedWindowStyle = 0x00CF0000;  // WS_OVERLAPPEDWINDOW
inline constexpr int kShowWindow = 5;                        // SW_SHOW
inline constexpr UINT kPeekRemove = 1;                       // PM_REMOVE
inline constexpr int kScreenWidthMetric = 0;                 // SM_CXSCREEN
inline constexpr int kScreenHeightMetric = 1;                // SM_CYSCREEN
inline constexpr int kBitsPerPixelCap = 12;                  // BITSPIXEL
// The three flags are 0x0002, 0x0004 and 0x0010. With them SetWindowPos ignores x, y and
// insertAfter and applies only width and height.
inline constexpr UINT kResizeOnly = 0x0016;                  // SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE

extern "C" {
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char* fileName);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* procName);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) HMODULE __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) DWORD __stdcall GetLastError();
__declspec(dllimport) HANDLE __stdcall GetStdHandle(DWORD which);
// With a null overlapped pointer the write is synchronous, and bytesWritten must then point to a
// real DWORD.
__declspec(dllimport) BOOL
    __stdcall WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);
[[noreturn]] __declspec(dllimport) void __stdcall ExitProcess(unsigned int exitCode);
__declspec(dllimport) DWORD __stdcall GetTickCount();

__declspec(dllimport) ATOM __stdcall RegisterClassA(const WNDCLASSA* windowClass);
__declspec(dllimport) BOOL __stdcall UnregisterClassA(const char* className, HINSTANCE instance);
__declspec(dllimport) HWND
    __stdcall CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                              int width, int height, HWND parent, HMENU__* menu, HINSTANCE instance, void* parameter);
__declspec(dllimport) BOOL __stdcall DestroyWindow(HWND window);
__declspec(dllimport) LRESULT __stdcall DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Grows a wanted client rectangle in place to the outer window size, which is what CreateWindowExA
// expects.
__declspec(dllimport) BOOL __stdcall AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
__declspec(dllimport) BOOL __stdcall ShowWindow(HWND window, int command);
__declspec(dllimport) BOOL __stdcall UpdateWindow(HWND window);
// Returns zero at once when the queue is empty, so a render loop can drain messages without
// blocking.
__declspec(dllimport) BOOL __stdcall PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
__declspec(dllimport) BOOL __stdcall TranslateMessage(const MSG* message);
__declspec(dllimport) LRESULT __stdcall DispatchMessageA(const MSG* message);
__declspec(dllimport) BOOL __stdcall GetClientRect(HWND window, RECT* rect);
__declspec(dllimport) BOOL
    __stdcall SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
__declspec(dllimport) BOOL __stdcall ClientToScreen(HWND window, POINT* point);
__declspec(dllimport) int __stdcall GetSystemMetrics(int index);
__declspec(dllimport) HDC __stdcall GetDC(HWND window);
// Each DC obtained from GetDC has to be given back here with the same window.
__declspec(dllimport) int __stdcall ReleaseDC(HWND window, HDC dc);

__declspec(dllimport) int __stdcall GetDeviceCaps(HDC dc, int index);
}
