#pragma once

#include <memory>

struct XFDeleter {
  template <class T>
  void operator()(T* record) const {
    XFDelete(record);
  }
};

// Owns what a create operation returned. A type takes part by declaring `XFDelete(T*)` beside itself.
template <class T>
using Owned = std::unique_ptr<T, XFDeleter>;
