// Bracketing and clearing a frame.
#include "device/d3d_device.h"
#include "diagnostics/platform_calls.h"
#include "support/fpu_control.h"

// The 3D pipeline wants single precision, round to nearest and every
// exception masked; the word is left so after the frame.
bool CGFXD3DDevice::BeginFrame() {
  const uint16_t word = ReadX87ControlWord();
  const uint16_t wanted = SinglePrecisionControlWord(word);
  if (wanted != word) LoadX87ControlWord(wanted);
  return display.m_d3dDevice != nullptr &&
         CallSucceeded(display.m_d3dDevice->BeginScene(), "IDirect3DDevice7::BeginScene");
}

bool CGFXD3DDevice::IsFrameReady() { return true; }

bool CGFXD3DDevice::EndFrame() {
  return display.m_d3dDevice != nullptr && CallSucceeded(display.m_d3dDevice->EndScene(), "IDirect3DDevice7::EndScene");
}

// The whole viewport: colour black, depth 1, and stencil 0 where the depth
// buffer has stencil bits.
bool CGFXD3DDevice::ClearFrame() {
  if (display.m_d3dDevice == nullptr) return false;
  DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  if (IsStencilSupported()) flags |= D3DCLEAR_STENCIL;
  return CallSucceeded(display.m_d3dDevice->Clear(0, nullptr, flags, 0x00000000, 1.0f, 0), "IDirect3DDevice7::Clear");
}
