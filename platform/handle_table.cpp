#include "platform/handle_table.h"

#include <limits>

namespace platform {
namespace {

constexpr int kNumberBits = 16;
constexpr std::uint32_t kLastNumber = (1U << kNumberBits) - 1;
constexpr std::uint16_t kLastGeneration = std::numeric_limits<std::uint16_t>::max();

std::uint32_t number_of(Handle handle) { return handle & kLastNumber; }

}  // namespace

Handle HandleTable::insert(std::shared_ptr<void> object, const void* kind) {
  if (first_free_ == 0) {
    if (places_.size() == kLastNumber) return kNoHandle;
    places_.emplace_back();
    first_free_ = static_cast<std::uint32_t>(places_.size());
  }
  const std::uint32_t number = first_free_;
  Place& place = places_[number - 1];
  first_free_ = place.next_free;
  place.object = std::move(object);
  place.kind = kind;
  return Handle{place.generation} << kNumberBits | number;
}

bool HandleTable::erase(Handle handle) {
  if (!place_of(handle)) return false;
  Place& place = places_[number_of(handle) - 1];
  // The object dies last: its destructor may erase other handles.
  const std::shared_ptr<void> object = std::move(place.object);
  place.kind = nullptr;
  // A place whose generations are used up is retired rather than let an old handle come alive again.
  if (++place.generation != kLastGeneration) {
    place.next_free = first_free_;
    first_free_ = number_of(handle);
  }
  return true;
}

const HandleTable::Place* HandleTable::place_of(Handle handle) const {
  const std::uint32_t number = number_of(handle);
  if (number == 0 || number > places_.size()) return nullptr;
  const Place& place = places_[number - 1];
  return place.kind && place.generation == handle >> kNumberBits ? &place : nullptr;
}

}  // namespace platform
