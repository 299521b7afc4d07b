// Each scenario runs once for each of its allocations, with that one failing. The sanitizers watch for leaks.

#include "tests/support/files.h"
#include "tests/xfbase/failing_allocation.h"
#include "tests/xfbase/layer_test.h"
#include "xfbase/hashtable.h"
#include "xfbase/string_escape.h"
#include "xfbase/string_io.h"
#include "xfbase/string_tokenizer.h"
#include "xfbase/unicode_string.h"

namespace {

using OutOfMemory = test::LayerTest;

// The scenario returns whether every operation in it claimed success.
template <class Scenario>
void ExpectEveryFailureToShow(Scenario scenario) {
  // Run n fails allocation n alone. A scenario with three allocations runs four times: 0, 1 and 2
  // fail, and run 3 ends the loop because nothing failed in it.
  bool failed = true;
  for (int allocation = 0; failed; ++allocation) {
    XFErrorClear();
    testing::internal::CaptureStderr();
    bool succeeded = false;
    {
      // The inner scope ends the counting before the checks, whose own allocations must not fail.
      const test::FailingAllocation failing(allocation, allocation);
      succeeded = scenario();
      failed = failing.happened();
    }
    testing::internal::GetCapturedStderr();
    // Success and failure must exclude each other. This catches a failure that the scenario hides
    // as well as one that it reports without cause.
    EXPECT_NE(succeeded, failed) << "allocation " << allocation;
    EXPECT_EQ(XFErrorGetCode() != kXFOk, failed) << "allocation " << allocation;
    // If the very first run meets no allocation, the loop would end at once and prove nothing.
    ASSERT_TRUE(failed || allocation > 0) << "allocations are not intercepted";
  }
}

// The number of allocations that a call makes.
template <class Call>
int AllocationsOf(Call call) {
  // The first run in which nothing fails has exactly `count` allocations, since index `count` was
  // not reached. The call also runs with each of them failing, so it has to cope with its own
  // failures.
  for (int count = 0;; ++count) {
    bool failed = false;
    testing::internal::CaptureStderr();
    {
      const test::FailingAllocation failing(count, count);
      call();
      failed = failing.happened();
    }
    testing::internal::GetCapturedStderr();
    if (!failed) return count;
  }
}

TEST_F(OutOfMemory, Strings) {
  const platform::File file = test::StreamOf(std::string(1500, 'x') + "\nyz");
  std::getc(file.get());  // The stream gets its buffer now.
  ExpectEveryFailureToShow([&] {
    // The stream is shared by the runs, so each starts again from its first line.
    std::rewind(file.get());
    const Owned<XFString> string{XFStringCreateFromCString("a\tb")};
    if (!string) return false;
    // An edit that fails gives the string back as it was.
    EXPECT_EQ(XFStringAppendPrintf(string.get(), "%d", 1), string.get());
    // The second edit is tried even if the first one failed: "a\tb2" means that "1" found no room,
    // and "a\tb1" that "2" did not.
    EXPECT_EQ(XFStringAppendChar(string.get(), '2'), string.get());
    if (XFErrorGetCode() != kXFOk) {
      EXPECT_THAT(string->chars,
                  testing::AnyOf(testing::StrEq("a\tb"), testing::StrEq("a\tb1"), testing::StrEq("a\tb2")));
      return false;
    }
    // A line that fails takes what found room, and the next line starts where it should.
    XFErrorCode failure = kXFOk;
    EXPECT_TRUE(XFStringReadLine(string.get(), file.get(), &failure));
    if (failure != kXFOk) {
      EXPECT_EQ(failure, kXFOutOfMemory);
      // "a\tb12" has 5 characters, and the 1500 of the line are added in pieces of 999 and 501.
      // The length tells which piece was lost.
      EXPECT_THAT(string->length, testing::AnyOf(5U, 5U + 999U, 5U + 501U));
      XFStringClear(string.get());
      EXPECT_TRUE(XFStringReadLine(string.get(), file.get()));
      // The rest of the long line has been consumed in spite of the failure, otherwise more of it
      // would come here.
      EXPECT_STREQ(string->chars, "yz");
      return false;
    }
    const Owned<XFString> escaped{XFStringEscape(string.get())};
    return Owned<XFString>{XFStringUnescape(escaped.get())} != nullptr;
  });
}

TEST_F(OutOfMemory, Vectors) {
  ExpectEveryFailureToShow([] {
    const Owned<XFStringTokenizer> tokenizer{XFStringTokenizerCreate(" ")};
    const Owned<XFVector> copy{XFVectorCreateCopy(XFStringTokenizerTokenize(tokenizer.get(), "a b"))};
    if (!copy) return false;
    const bool appended = XFStringVectorAppendCString(copy.get(), "c") == kXFOk;
    // A failed append must not count a half-made element.
    EXPECT_EQ(copy->count, appended ? 3U : 2U);

    // With no capacity to begin with, the append has to find room for itself.
    const Owned<XFVector> units{XFUnicodeStringVectorCreateWithCapacity(0)};
    return appended && units && XFUnicodeStringVectorAppendUnits(units.get(), u"a", 1) == kXFOk;
  });
}

TEST_F(OutOfMemory, Hashtables) {
  ExpectEveryFailureToShow([] {
    const Owned<XFHashtable> table{XFHashtableCreate()};
    if (!table) return false;
    const auto string = [](const void* item) { return static_cast<const XFString*>(item); };
    table->hash = [](const void* key) { return XFStringHash(static_cast<const XFString*>(key)); };
    // All keys count as equal, which is enough because the test uses a single key.
    table->compare = [](const void*, const void*) { return 0; };
    // Keys and values are copied with an allocation each, so Put can also fail halfway through its
    // copies.
    table->copy_key = table->copy_value = [](const void* item) -> void* {
      return XFStringCreateCopy(static_cast<const XFString*>(item));
    };
    table->free_key = table->free_value = [](void* item) { XFStringDelete(static_cast<XFString*>(item)); };

    XFString first = XFStringBorrow("first");
    XFString second = XFStringBorrow("second");
    // After a failed first Put the table must be empty. A leftover entry returns true, which the
    // helper then reports as a success in spite of the failure.
    if (XFHashtablePut(table.get(), &first, &first) != kXFOk) return table->count != 0;
    const bool replaced = XFHashtablePut(table.get(), &first, &second) == kXFOk;
    // A failed replacement must leave the old value readable, not freed or null.
    EXPECT_STREQ(string(XFHashtableGet(table.get(), &first))->chars, replaced ? "second" : "first");
    return replaced;
  });
}

TEST_F(OutOfMemory, Conversions) {
  const std::string text(2500, 'x');
  ExpectEveryFailureToShow([&] {
    const Owned<XFUnicodeString> string{XFUnicodeStringCreateFromBytes("ab", "utf-8")};
    if (!string || XFErrorGetCode() != kXFOk) return false;
    // The append returns kXFOk even when memory ran out; the failure shows only in the error code,
    // which is why that is asked separately.
    EXPECT_EQ(XFUnicodeStringAppendBytes(string.get(), text.c_str(), "utf-8"), kXFOk);
    // The string must still be the "ab" from before. Any other length returns true and so fails
    // the check in the helper.
    if (XFErrorGetCode() != kXFOk) return string->length != 2;
    if (XFUnicodeStringRemovePrefix(string.get(), 1) != kXFOk) return false;
    // The string is its own source, so growing it must not lose the units that are still to be
    // copied.
    EXPECT_EQ(XFUnicodeStringAppend(string.get(), string.get()), string.get());
    if (XFErrorGetCode() != kXFOk) return false;
    const Owned<XFString> bytes{XFUnicodeStringToXFString(string.get(), "utf-8")};
    return bytes && XFErrorGetCode() == kXFOk;
  });
}

TEST_F(OutOfMemory, AConversionGivesAStringOnceItHasOne) {
  // These counts tell how many allocations come before the result object exists. A conversion may
  // give null only if one of them fails.
  const int units_made = AllocationsOf([] { XFUnicodeStringDelete(XFUnicodeStringCreate(3)); });
  const int bytes_made = AllocationsOf([] {
    XFUnicodeStringReleaseFromUnicodeConverter(XFUnicodeStringGetFromUnicodeConverter("utf-8"));
    XFStringDelete(XFStringCreateEmpty());
  });
  const std::u16string text = u"añ€";
  // The struct points into `text` and owns nothing, so `text` has to outlive it.
  const XFUnicodeString source{const_cast<char16_t*>(text.data()), 0, XFCount(text.size())};

  // Raised before its first use, this counter starts at 0 and keeps step with the one in the
  // helper.
  int allocation = -1;
  ExpectEveryFailureToShow([&] {
    const Owned<XFUnicodeString> string{XFUnicodeStringCreateFromBytes("ab", "utf-8")};
    // If creating the string took 2 allocations, runs 0 and 1 could give null. From run 2 on the
    // string exists and must be returned, though the error is still set.
    EXPECT_TRUE(++allocation < units_made || string) << allocation;
    return string && XFErrorGetCode() == kXFOk;
  });
  allocation = -1;
  ExpectEveryFailureToShow([&] {
    const Owned<XFString> bytes{XFUnicodeStringToXFString(&source, "utf-8")};
    // Here the converter and the empty result string come first; after them, a failure must still
    // give a string.
    EXPECT_TRUE(++allocation < bytes_made || bytes) << allocation;
    return bytes && XFErrorGetCode() == kXFOk;
  });
}

}  // namespace
