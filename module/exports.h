// The module's four exports: plain C functions, cdecl, exported by name.
#pragma once

#include <cstdint>

class CGFXDevice;

extern "C" {
CGFXDevice* CrearDevice(int32_t adapterIndex);
void DestruirDevice(CGFXDevice** device);
int32_t NumeroDispositivos();
const char* DescripcionDispositivo(int32_t index);
}
