/*
 * Gives the tests a running layer, a temporary folder and short ways to build arguments and read
 * results. The constructor starts the layer and the destructor stops it. The helpers hand out
 * Owned objects, so that a test that ends early frees them too.
 */
#pragma once

#include "tests/support/networks.h"
#include "tests/xfbase/layer_test.h"
#include "xfbase/fst_strategy_apply.h"
#include "xfbase/fst_utils.h"
#include "xfbase/layer.h"

namespace test {

using Texts = std::vector<std::string>;

// Runs the layer for the length of a test.
class FstTest : public LayerTest {
 protected:
  FstTest() { XFInit(); }
  ~FstTest() override {
    // The escape code point is a setting of the layer that a test may change; it is put back for
    // the next one.
    XFFstSetEscapeCodePoint(XFFstMakeLabelCodePoint(fsm::NO_LABEL));
    XFTerminate();
  }

  static Owned<XFString> String(const std::string& text) {
    return Owned<XFString>{XFStringCreateFromCString(text.c_str())};
  }

  static Owned<XFVector> Names(const std::vector<const char*>& names) {
    return Owned<XFVector>{XFStringVectorCreateFromCStrings(names.data(), XFCount(names.size()))};
  }

  static Owned<XFUnicodeString> Units(std::u16string_view units) {
    Owned<XFUnicodeString> text{XFUnicodeStringCreateEmpty()};
    XFUnicodeStringAppendUnits(text.get(), units.data(), XFCount(units.size()));
    return text;
  }

  // Takes the results over and writes them out in UTF-8. Null is the one text "(null)".
  static Texts Read(XFVector* results) {
    // The owner exists before the check for null, so each way out releases the results.
    const Owned<XFVector> owner{results};
    if (!results) return {"(null)"};
    Texts texts;
    for (const XFUnicodeString& result : XFVectorElements<const XFUnicodeString>(results)) {
      // Labels inside a result become their names here, which is why expected texts can spell out
      // "+Pl".
      const Owned<XFUnicodeString> text{XFFstLabelStringToText(&result)};
      texts.push_back(platform::to_utf8(XFUnicodeStringView(text.get())).value());
    }
    return texts;
  }

  // The networks of a file with these bytes.
  Owned<XFFstVector> Load(std::string_view file) const {
    Owned<XFFstVector> networks{XFFstVectorCreate()};
    const Owned<XFString> path = String(Windows1252(folder.Write("loaded.fst", file)));
    EXPECT_EQ(XFFstVectorLoadFile(networks.get(), path.get(), nullptr), kXFOk);
    return networks;
  }

  const Texts kNull = {"(null)"};
  const TempFolder folder;
  // Members are initialised in the order of declaration, and this one needs the path of `folder`.
  const Owned<XFString> directory = String(Windows1252(folder.path()));
};

}  // namespace test
