// Log lines for the library's platform calls, written where its steps and
// helpers see the result: an error line for a failure, a trace line for a
// success.
#pragma once

#include <source_location>

#include "diagnostics/log.h"
#include "platform/platform.h"

// A result code's name: DirectDraw's where it has one, else Direct3D's,
// else null.
const char* PlatformResultName(HRESULT result);

// "platform call failed in Function (folder/file.cpp:line): DDERR_..."
void LogPlatformFailure(HRESULT result, const std::source_location& where);
// The same, naming the call ("IDirect3DDevice7::SetRenderState(...)").
void LogPlatformCallFailure(HRESULT result, const char* call, const std::source_location& where);

// Failed platform calls logged on this thread since the last reset: the
// slot observer's way to tell a refusal from a platform failure.
void ResetPlatformFailureCount();
int PlatformFailureCount();

// The error line of a render or stage state the 3D device refused: method
// names the call ("IDirect3DDevice7::SetRenderState"), stateName the state
// (null: by its number).
void LogStateFailure(HRESULT result, const char* method, const char* stateName, DWORD state, DWORD value,
                     const std::source_location& where = std::source_location::current());

// The trace line of a call or step that succeeded.
void LogPlatformSuccess(HRESULT result, const char* call, const std::source_location& where);

// SUCCEEDED(result), writing the error line for a failure when the log is
// on, and the trace line of a success at trace level.
inline bool CallSucceeded(HRESULT result, const char* call,
                          const std::source_location& where = std::source_location::current()) {
  if (SUCCEEDED(result)) {
    if (LogEnabled(LogLevel::Trace)) LogPlatformSuccess(result, call, where);
    return true;
  }
  if (LogEnabled(LogLevel::Error)) LogPlatformCallFailure(result, call, where);
  return false;
}
