#include "diagnostics/log_settings.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#  include <dlfcn.h>
#endif

namespace {

constexpr char kLevelVariable[] = "GFXD3D7_LOG_LEVEL";
constexpr char kPathVariable[] = "GFXD3D7_LOG_PATH";
constexpr char kDefaultFileName[] = "gfxd3d7.log";

// Copies an environment variable into text; false when it is unset or does
// not fit.
bool ReadVariable(const char* name, char* text, std::size_t capacity) {
#ifdef _WIN32
  const DWORD length = GetEnvironmentVariableA(name, text, static_cast<DWORD>(capacity));
  return length > 0 && length < capacity;
#else
  const char* value = std::getenv(name);
  if (value == nullptr || std::strlen(value) >= capacity) return false;
  std::strcpy(text, value);
  return true;
#endif
}

// The module's own file name; false when the platform cannot say.
bool ModuleFileName([[maybe_unused]] HINSTANCE module, char* text, std::size_t capacity) {
#ifdef _WIN32
  const DWORD length = GetModuleFileNameA(module, text, static_cast<DWORD>(capacity));
  return length > 0 && length < capacity;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ReadLogSettings), &info) == 0 || info.dli_fname == nullptr) return false;
  if (std::strlen(info.dli_fname) >= capacity) return false;
  std::strcpy(text, info.dli_fname);
  return true;
#endif
}

// gfxd3d7.log in the folder of the module, or in the working folder when
// the module's own path is unknown.
void DefaultLogPath(HINSTANCE module, char* path, std::size_t capacity) {
  std::size_t folderLength = 0;
  if (ModuleFileName(module, path, capacity)) {
    for (std::size_t i = 0; path[i] != '\0'; ++i)
      if (path[i] == '/' || path[i] == '\\') folderLength = i + 1;
  }
  if (folderLength + sizeof kDefaultFileName > capacity) folderLength = 0;
  std::memcpy(path + folderLength, kDefaultFileName, sizeof kDefaultFileName);
}

}  // namespace

LogSettings ReadLogSettings(HINSTANCE module) {
  LogSettings settings{};
  char level[16];
  settings.level = ReadVariable(kLevelVariable, level, sizeof level) ? ParseLogLevel(level) : LogLevel::None;
  if (settings.level == LogLevel::None) return settings;
  if (!ReadVariable(kPathVariable, settings.path, sizeof settings.path) || settings.path[0] == '\0')
    DefaultLogPath(module, settings.path, sizeof settings.path);
  return settings;
}
