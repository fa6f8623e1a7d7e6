#pragma once
// The shape every object of the binding hands to a host: one face per interface, each a method
// table pointer followed by its owner, so any face leads back to the one object behind it.
#include <atomic>
#include <cstdint>

#include "vst3/abi/vst3_abi.h"

namespace hm::vst3 {

template <class Owner>
struct Face {
  const void* vtbl;
  Owner* owner;
};

template <class Owner>
Owner* owner_of(void* self) {
  return static_cast<Face<Owner>*>(self)->owner;
}

// Reference counting shared by the objects: the last release deletes.
class RefCounted {
 public:
  virtual ~RefCounted() = default;
  // [any-thread]
  uint32_t add_ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // [any-thread]
  uint32_t release() {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<uint32_t> refs_{1};
};

// [any-thread] calls release on a host object, if any.
inline void release_object(void* obj) {
  if (obj != nullptr) table<FUnknownVtbl>(obj).release(obj);
}

// [any-thread] the host object's `iid` interface (with a reference), or null.
inline void* query_object(void* obj, const Tuid& iid) {
  if (obj == nullptr) return nullptr;
  void* out = nullptr;
  if (table<FUnknownVtbl>(obj).query_interface(obj, iid.bytes, &out) != kResultOk) return nullptr;
  return out;
}

}  // namespace hm::vst3
