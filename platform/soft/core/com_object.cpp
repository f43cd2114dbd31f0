#include "platform/soft/core/com_object.h"

#include <map>
#include <set>
#include <unordered_map>

#include "platform/soft/control.h"
#include "platform/soft/core/call.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

struct Registry {
  std::set<const ComObject*> objects;
  std::unordered_map<const void*, InterfaceEntry> interfaces;
  std::map<std::string, int, std::less<>> nextNumber;
};

// Allocated once and never deleted, so an object destroyed during static destruction can still
// remove itself.
Registry& TheRegistry() {
  static Registry& registry = *new Registry;
  return registry;
}

// An unseen kind starts at 0, so its first object gets 1. Numbers are not reused: after #1 and #2,
// destroying #1 and creating another gives #3.
int NextNumber(const std::string& kind) {
  int& next = TheRegistry().nextNumber[kind];
  return ++next;
}

}  // namespace

// id_ is computed from kind_, not from the moved-from parameter; this relies on kind_ being
// declared before id_.
ComObject::ComObject(std::string kind) : kind_(std::move(kind)), id_(NextNumber(kind_)) {
  TheRegistry().objects.insert(this);
}

ComObject::~ComObject() {
  Registry& registry = TheRegistry();
  registry.objects.erase(this);
  // The map is keyed by pointer and one object may own several entries, so all of it is searched
  // by owner. An entry left behind would lead FindInterface to a destroyed object.
  std::erase_if(registry.interfaces, [this](const auto& entry) { return entry.second.object == this; });
}

std::string ComObject::Name() const { return kind_ + "#" + std::to_string(id_); }

void ComObject::RegisterInterface(const IUnknown* pointer, std::string_view interfaceName) {
  TheRegistry().interfaces[pointer] = InterfaceEntry{this, std::string(interfaceName)};
}

HRESULT ComObject::QueryInterface(std::string_view interfaceName, REFIID iid, void** object) {
  Call call(interfaceName, id_, "QueryInterface");
  call.Arg("iid", [&] { return GuidText(&iid); });
  if (object == nullptr) return call.Return(E_POINTER);
  *object = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  IUnknown* found = InterfaceFor(iid);
  if (found == nullptr) return call.Return(E_NOINTERFACE);
  ++references_;
  *object = found;
  call.Arg("object", [&] { return ObjectText(found); });
  return call.Return(S_OK);
}

ULONG ComObject::AddRef(std::string_view interfaceName) {
  Call call(interfaceName, id_, "AddRef");
  return call.ReturnCount(++references_);
}

ULONG ComObject::Release(std::string_view interfaceName) {
  Call call(interfaceName, id_, "Release");
  // The count is kept in a local because references_ is gone once the object deletes itself.
  ULONG remaining = --references_;
  call.ReturnCount(remaining);
  if (remaining == 0) delete this;
  return remaining;
}

void ComObject::ReleaseInternalReference() {
  if (--references_ == 0) delete this;
}

const InterfaceEntry* FindInterface(const void* pointer) {
  const auto& interfaces = TheRegistry().interfaces;
  auto it = interfaces.find(pointer);
  // The entry's address survives later insertions, even a rehash, but not the destruction of its
  // object.
  return it == interfaces.end() ? nullptr : &it->second;
}

void ResetObjectNumbering() { TheRegistry().nextNumber.clear(); }

int LiveObjectCount() { return static_cast<int>(TheRegistry().objects.size()); }

int LiveObjectCount(const std::string& kind) {
  int count = 0;
  for (const ComObject* object : TheRegistry().objects)
    if (object->kind() == kind) ++count;
  return count;
}

std::string LiveObjectReport() {
  // The set is ordered by address, which varies between runs. Sorting by kind and numeric id makes
  // the report stable and puts #2 before #10.
  std::map<std::pair<std::string, int>, ULONG> sorted;
  for (const ComObject* object : TheRegistry().objects)
    sorted[{object->kind(), object->id()}] = object->references();
  std::string report;
  for (const auto& [name, references] : sorted)
    report += name.first + "#" + std::to_string(name.second) + " references=" +
              std::to_string(references) + "\n";
  return report;
}

ULONG ReferenceCount(IUnknown* object) {
  const InterfaceEntry* entry = FindInterface(object);
  return entry ? entry->object->references() : 0;
}

}  // namespace soft
