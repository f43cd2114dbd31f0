// The strict-mode switch of control.h.
#include "platform/soft/control.h"

namespace soft {
namespace {
bool strictMode = false;
}  // namespace

void SetStrictMode(bool strict) { strictMode = strict; }
bool StrictMode() { return strictMode; }

}  // namespace soft
