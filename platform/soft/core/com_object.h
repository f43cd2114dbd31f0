// The common part of every platform object: reference count, kind, number,
// and its place in the registry of live objects that accounting and the
// trace read. An object may show several interfaces (IDirectDraw,
// IDirectDraw7, IDirect3D7, ...); each is a small facet class that forwards
// IUnknown here with its own interface name, so the trace says which
// interface was called while all of them share one reference count.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace soft {

class ComObject {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  const std::string& kind() const { return kind_; }
  int id() const { return id_; }
  ULONG references() const { return references_; }
  std::string Name() const;  // Kind#id

  // IUnknown as every interface of the object forwards it; each interface
  // pointer handed out adds a reference, and the last Release destroys the
  // object.
  HRESULT QueryInterface(std::string_view interfaceName, REFIID iid, void** object);
  ULONG AddRef(std::string_view interfaceName);
  ULONG Release(std::string_view interfaceName);

  // References the platform's own objects hold on each other (a surface on
  // its DirectDraw object, attachments, a 3D device on its render target).
  // They count like any other reference but leave no trace line, since the
  // program did not make the call; the last release destroys the object.
  void AddInternalReference() { ++references_; }
  void ReleaseInternalReference();

 protected:
  // Starts with one reference, the one handed to the creator.
  explicit ComObject(std::string kind);
  virtual ~ComObject();

  // The interface of this object that answers iid, or null.
  virtual IUnknown* InterfaceFor(REFIID iid) = 0;
  // Makes one of this object's interface pointers known to the registry.
  void RegisterInterface(const IUnknown* pointer, std::string_view interfaceName);

 private:
  std::string kind_;
  int id_;
  ULONG references_ = 1;
};

struct InterfaceEntry {
  ComObject* object;
  std::string interfaceName;
};

// The object and interface name behind a pointer the platform handed out.
const InterfaceEntry* FindInterface(const void* pointer);

template <class Object>
Object* ObjectBehind(const void* pointer) {
  const InterfaceEntry* entry = FindInterface(pointer);
  return entry ? dynamic_cast<Object*>(entry->object) : nullptr;
}

// Numbers of every kind start from 1 again; only while nothing is alive.
void ResetObjectNumbering();

}  // namespace soft
