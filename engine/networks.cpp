/*
 * Keeps one shared place for each network and lends it out. A place holds a pointer to the
 * strategy, not the strategy itself, so freeing can null that pointer for all borrowers at once.
 * Loading again makes a new place, which old borrowers never see.
 */
#include "engine/networks.h"

#include <utility>

#include "platform/immortal.h"

namespace {

using Place = std::shared_ptr<XFFstStrategyApply*>;

struct Networks {
  Place main;
  Place b;
  Place a;
};
constinit platform::Immortal<Networks> networks;

FstResult Load(Place& place, const char* path) {
  InitEngineOnce();
  if (place) return FstResult::kOk;
  try {
    Place loaded = std::make_shared<XFFstStrategyApply*>();
    const FstResult result = LoadFstStrategy(*loaded, path);
    // The place is filled only after success, so a failed load leaves it empty for another try.
    if (result == FstResult::kOk) place = std::move(loaded);
    return result;
  } catch (const std::bad_alloc&) {
    return FstResult::kNotLoaded;
  }
}

FstResult Free(Place& place) {
  // Emptying the place first makes a second call find nothing and return kOk.
  const Place freed = std::move(place);
  return freed ? DeleteFstStrategy(std::exchange(*freed, nullptr)) : FstResult::kOk;
}

}  // namespace

BorrowedNetwork MainNetwork() { return BorrowedNetwork(networks->main); }
BorrowedNetwork NetworkB() { return BorrowedNetwork(networks->b); }
BorrowedNetwork NetworkA() { return BorrowedNetwork(networks->a); }

FstResult LoadMainNetwork(const char* path) { return Load(networks->main, path); }
FstResult LoadNetworkB(const char* path) { return Load(networks->b, path); }
FstResult LoadNetworkA(const char* path) { return Load(networks->a, path); }

FstResult FreeMainNetwork() { return Free(networks->main); }
FstResult FreeNetworkB() { return Free(networks->b); }
FstResult FreeNetworkA() { return Free(networks->a); }
