#pragma once

namespace platform {

// A global that is initialised at compile time and never destroyed. A host may call the library from its own
// exit handlers, or from a thread that outlives main(), after ordinary globals would be gone. What such a
// global owns is released by the shut-down of its module.
template <class T>
class Immortal {
 public:
  constexpr Immortal() noexcept : value_() {}
  ~Immortal() {}

  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace platform
