// Info lines listing display modes, a dozen to a line.
#pragma once

#include "device/adapter_records.h"

// "<subject> modes 0-11 of 20: 640x480x16 ..." for each dozen; nothing for
// an empty list.
void LogDisplayModes(const char* subject, const DisplayModeList& modes);
