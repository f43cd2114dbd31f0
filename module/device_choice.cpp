/*
 * Picks the device to use on an adapter: of exactly two, the hardware transform-and-lighting one
 * wherever it stands, otherwise the first listed.
 */
#include "device/d3d_device.h"

DeviceRecord* CGFXD3DDevice::ChooseDeviceRecord(int32_t adapterIndex) {
  if (m_adapterTable == nullptr || !m_adapterTable->Contains(adapterIndex)) return nullptr;
  DynArray<DeviceRecord>& devices = (*m_adapterTable)[adapterIndex].devices;
  if (devices.count == 2) {
    for (int32_t index = 0; index < 2; ++index)
      if (devices[index].deviceGuid == IID_IDirect3DTnLHalDevice) return &devices[index];
  }
  return devices.count > 0 ? &devices[0] : nullptr;
}
