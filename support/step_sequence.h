// A sequence of platform steps that stops calling the platform at the first
// failure. Each step runs only while every earlier one succeeded; the first
// failing result is kept. Bookkeeping that runs whatever happened is written
// as plain code between the steps. With the log on, each failing step
// writes an error line naming the function and line it was run from; at
// trace level every step that ran writes one.
#pragma once

#include <source_location>
#include <utility>

#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "platform/platform.h"

class StepSequence {
 public:
  // Runs step (a callable answering an HRESULT, or a bool for a step that
  // is not one platform call) while the sequence is good.
  template <typename Step>
  StepSequence& Run(Step&& step, const std::source_location& where = std::source_location::current()) {
    if (ok_) Record(std::forward<Step>(step)(), where);
    return *this;
  }

  // Joins the result of a step that ran outside the sequence.
  void Record(HRESULT result, const std::source_location& where = std::source_location::current()) {
    if (!ok_) return;
    if (FAILED(result)) {
      ok_ = false;
      firstFailure_ = result;
      if (LogEnabled(LogLevel::Error)) LogPlatformFailure(result, where);
    } else if (LogEnabled(LogLevel::Trace)) {
      LogPlatformSuccess(result, "", where);
    }
  }
  void Record(bool succeeded, const std::source_location& where = std::source_location::current()) {
    Record(succeeded ? S_OK : E_FAIL, where);
  }

  bool ok() const { return ok_; }
  HRESULT firstFailure() const { return firstFailure_; }

 private:
  bool ok_ = true;
  HRESULT firstFailure_ = S_OK;
};
