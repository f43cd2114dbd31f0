#include "diagnostics/platform_calls.h"

#include <cstdio>
#include <string_view>

#include "diagnostics/log.h"
#include "diagnostics/names/results.h"

namespace {

// The source file as folder/file.cpp, without the build machine's path.
std::string_view ShortFileName(const char* path) {
  std::string_view file(path);
  if (file.empty()) return file;
  std::size_t cut = file.size();
  for (int separators = 0; cut > 0 && separators < 2;) {
    --cut;
    if (file[cut] == '/' || file[cut] == '\\') ++separators;
  }
  if (file[cut] == '/' || file[cut] == '\\') ++cut;
  return file.substr(cut);
}

// "Class::Function" out of the compiler's "HRESULT Class::Function(args)".
std::string_view FunctionName(const char* signature) {
  std::string_view name(signature);
  const std::size_t open = name.find('(');
  if (open != std::string_view::npos) name = name.substr(0, open);
  const std::size_t space = name.rfind(' ');
  if (space != std::string_view::npos) name = name.substr(space + 1);
  return name;
}

thread_local int platformFailureCount = 0;

void Write(LogLevel level, HRESULT result, const char* call, const std::source_location& where) {
  const std::string_view file = ShortFileName(where.file_name());
  const std::string_view function = FunctionName(where.function_name());
  const bool failed = FAILED(result);
  if (failed) ++platformFailureCount;
  // A Direct3D call's codes by Direct3D's names where they differ (D3D_OK).
  const char* name = std::string_view(call).starts_with("IDirect3D")
                         ? soft::ResultName(result, soft::ResultFamily::Direct3D)
                         : nullptr;
  if (name == nullptr) name = PlatformResultName(result);
  char code[16];
  if (name == nullptr) {
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    name = code;
  }
  // A step names no call: the function and line say which it was.
  WriteLogLine(level, "%s%s %s in %.*s (%.*s:%u): %s", call[0] ? "platform call " : "step", call,
               failed ? "failed" : "succeeded",
               static_cast<int>(function.size()), function.data(), static_cast<int>(file.size()), file.data(),
               static_cast<unsigned>(where.line()), name);
}

}  // namespace

const char* PlatformResultName(HRESULT result) {
  if (const char* name = soft::ResultName(result, soft::ResultFamily::DirectDraw)) return name;
  return soft::ResultName(result, soft::ResultFamily::Direct3D);
}

void ResetPlatformFailureCount() { platformFailureCount = 0; }
int PlatformFailureCount() { return platformFailureCount; }

void LogPlatformFailure(HRESULT result, const std::source_location& where) {
  Write(LogLevel::Error, result, "", where);
}

void LogPlatformCallFailure(HRESULT result, const char* call, const std::source_location& where) {
  Write(LogLevel::Error, result, call, where);
}

void LogStateFailure(HRESULT result, const char* method, const char* stateName, DWORD state, DWORD value,
                     const std::source_location& where) {
  char number[16];
  if (stateName == nullptr) {
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(state));
    stateName = number;
  }
  char call[128];
  std::snprintf(call, sizeof call, "%s(%s, 0x%lX)", method, stateName, static_cast<unsigned long>(value));
  Write(LogLevel::Error, result, call, where);
}

void LogPlatformSuccess(HRESULT result, const char* call, const std::source_location& where) {
  Write(LogLevel::Trace, result, call, where);
}
