// The engine's rule for a record returned by value: the compiler hands the
// callee the result's address before the arguments and expects it back in
// EAX, the callee removing both words. Checked at the register level, where
// a callee that breaks it cannot crash the host.
#pragma once

#include "engine_device.h"
#include "raw_call.h"
#include "report.h"

template <typename Result>
struct ResultByValue {
  int slot;
  const char* name;
  bool (*same)(const Result& a, const Result& b);
  Line& (*describe)(Line& line, const Result& result);
};

// Calls the slot with the record, the result space filled with a pattern;
// answers whether the contract held and the result is the expected one.
template <typename Result, typename Record>
bool check_result_by_value(Report& report, CGFXDevice* device, const ResultByValue<Result>& call,
                           const Record* record, const Result& expected) {
  constexpr byte kFillByte = 0xA5;
  Result result;
  __builtin_memset(&result, kFillByte, sizeof result);
  const uint32 arguments[] = {address_of(&result), address_of(record)};
  RawCall raw{virtual_slot(device, call.slot), device, arguments, 2, 0, 0};
  raw_call(&raw);
  const bool answeredResult = raw.eax == address_of(&result);
  Line written;
  return report.check(answeredResult && raw.bytesPopped == 8 && call.same(result, expected),
                      Line()
                          .text(call.name)
                          .text(" fills the result space: EAX ")
                          .hex(raw.eax)
                          .text(answeredResult ? " (the result)" : " (not the result)")
                          .text(", callee removed ")
                          .unsigned_number(raw.bytesPopped)
                          .text(" bytes, ")
                          .append(call.describe(written, result)));
}
