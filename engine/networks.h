// The three networks that all spellers share (docs/file-formats.md):
//
//   main  decides whether a word exists, and generates forms from analyses;
//   'b'   analyses any word into the keys of user lexicons;
//   'a'   analyses common misspellings for the main network to generate from.

#pragma once

#include <memory>

#include "engine/fst_glue.h"

// A loaded network as its borrowers see it. Once that network has been freed it has no strategy, even if
// another is loaded in its place.
class BorrowedNetwork {
 public:
  explicit BorrowedNetwork(std::shared_ptr<XFFstStrategyApply*> place) : place_(std::move(place)) {}

  XFFstStrategyApply* strategy() const { return place_ ? *place_ : nullptr; }

 private:
  std::shared_ptr<XFFstStrategyApply*> place_;
};

BorrowedNetwork MainNetwork();
BorrowedNetwork NetworkB();
BorrowedNetwork NetworkA();

// Each starts the engine if need be, and loads nothing when its network is there. Paths are Windows-1252.
FstResult LoadMainNetwork(const char* path);
FstResult LoadNetworkB(const char* path);
FstResult LoadNetworkA(const char* path);

FstResult FreeMainNetwork();
FstResult FreeNetworkB();
FstResult FreeNetworkA();
