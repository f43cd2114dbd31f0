#pragma once

// Releasing a field: Release when it holds an interface, then null it.
template <typename Interface>
void ReleaseField(Interface*& field) {
  if (field != nullptr) field->Release();
  field = nullptr;
}
