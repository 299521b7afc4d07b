#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

using Handle = std::uint32_t;
inline constexpr Handle kNoHandle = 0;

// Gives objects 32-bit names that are safe to hand to a host. A handle holds a place in the table and that
// place's generation, and no handle is given out twice, so one that was freed, was forged or names an object
// of another type finds nothing. Not thread-safe.
class HandleTable {
 public:
  // Returns kNoHandle when the table is full.
  template <class T>
  Handle insert(std::shared_ptr<T> object) {
    return insert(std::move(object), &kKind<T>);
  }

  // The result keeps the object alive even if its handle is erased meanwhile.
  template <class T>
  std::shared_ptr<T> find(Handle handle) const {
    const Place* place = place_of(handle);
    return place && place->kind == &kKind<T> ? std::static_pointer_cast<T>(place->object) : nullptr;
  }

  // Returns false when the handle is not live. Never allocates.
  bool erase(Handle handle);

 private:
  // Each type's own address is its kind.
  template <class T>
  static inline char kKind = 0;

  struct Place {
    std::shared_ptr<void> object;
    const void* kind = nullptr;
    std::uint16_t generation = 1;
    std::uint32_t next_free = 0;
  };

  Handle insert(std::shared_ptr<void> object, const void* kind);
  const Place* place_of(Handle handle) const;

  // Places are numbered from 1, so that 0 can end the free list.
  std::vector<Place> places_;
  std::uint32_t first_free_ = 0;
};

}  // namespace platform
