// A sequence of platform steps that stops calling the platform at the first
// failure. Each step runs only while every earlier one succeeded; the first
// failing result is kept. Bookkeeping that runs whatever happened is written
// as plain code between the steps.
#pragma once

#include <utility>

#include "platform/platform.h"

class StepSequence {
 public:
  // Runs step (a callable answering an HRESULT, or a bool for a step that
  // is not one platform call) while the sequence is good.
  template <typename Step>
  StepSequence& Run(Step&& step) {
    if (ok_) Record(std::forward<Step>(step)());
    return *this;
  }

  // Joins the result of a step that ran outside the sequence.
  void Record(HRESULT result) {
    if (ok_ && FAILED(result)) {
      ok_ = false;
      firstFailure_ = result;
    }
  }
  void Record(bool succeeded) { Record(succeeded ? S_OK : E_FAIL); }

  bool ok() const { return ok_; }
  HRESULT firstFailure() const { return firstFailure_; }

 private:
  bool ok_ = true;
  HRESULT firstFailure_ = S_OK;
};
