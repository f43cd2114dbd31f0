/*
 * Puts the display state back to its initial values through a shared helper.
 */
#include "device/device_state.h"

#include "support/state_reset.h"

void DisplayState::Reset() { ResetToInitial(*this, &DisplayState::m_desktopMode); }
