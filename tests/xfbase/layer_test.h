#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "xfbase/error.h"

namespace test {

// Starts a test without errors, collects what it logs, and leaves the log settings at their defaults.
class LayerTest : public testing::Test {
 protected:
  LayerTest() {
    XFErrorClear();
    XFLogSetCallback(
        [](void* self, const char* text) { static_cast<LayerTest*>(self)->logged.push_back(text); }, this);
  }

  ~LayerTest() override {
    XFLogSetCallback(nullptr, nullptr);
    XFLogSetLevelByName("internalerror");
    XFErrorClear();
    XFErrorFreeBuffers();
  }

  std::vector<std::string> logged;
};

}  // namespace test
