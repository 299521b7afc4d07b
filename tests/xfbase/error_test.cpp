/*
 * Checks the error state that the layer keeps between calls, made up of a code, a message and a
 * trace, and the memory functions that report through it. Setting or reporting an error adds to
 * the trace, while the level decides which notices count at all. Several tests capture stderr,
 * since messages go there when no callback takes them or when memory runs out.
 */
#include "xfbase/error.h"

#include <cstdlib>

#include "tests/xfbase/failing_allocation.h"
#include "tests/xfbase/layer_test.h"
#include "xfbase/memory.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using Errors = test::LayerTest;
using Memory = test::LayerTest;

TEST_F(Errors, PileUpInTheTraceNewestFirst) {
  const std::string name(200, 'n');
  EXPECT_STREQ(XFErrorGetTrace(), "");
  EXPECT_EQ(XFErrorSet(kXFCannotOpenForReading, "a"), 30);
  EXPECT_EQ(XFErrorReport(XFLogLevel::kError, kXFCannotReadFile, name.c_str()), 34);
  const std::string trace =
      "[ERROR] Cannot read file \"" + name + "\"  \n-> Cannot open file \"a\" for reading ";
  EXPECT_EQ(XFErrorGetTrace(), trace);
  EXPECT_THAT(logged, IsEmpty());

  EXPECT_STREQ(XFErrorFormat(kXFStatesVectorized, 1, 2, 8L, 25.0),
               "Transducer 1:\t2 out of 8 states vectorized (25.00 %)");
  // Formatting a text on its own leaves the current message alone.
  EXPECT_THAT(XFErrorGetMessage(), StartsWith("[ERROR] Cannot read"));
  // Drops the trace but keeps the code, so a caller can still ask what went wrong.
  XFErrorFreeBuffers();
  EXPECT_STREQ(XFErrorGetTrace(), "");
  EXPECT_EQ(XFErrorGetCode(), kXFCannotReadFile);
}

TEST_F(Errors, ACodeWithoutAFormatIsItselfTheError) {
  // Returns the number it was given, although the code that is stored becomes the one for unknown
  // codes.
  EXPECT_EQ(XFErrorSet(100), 100);
  EXPECT_EQ(XFErrorGetCode(), kXFUnknownErrorCode);
  EXPECT_STREQ(XFErrorGetTrace(), "Unknown error code 100 ");
  EXPECT_STREQ(XFErrorFormat(-1), "Unknown error code -1 ");

  XFErrorSet(99);
  EXPECT_EQ(XFErrorGetCode(), 99);
  EXPECT_STREQ(XFErrorGetMessage(), "");

  const char* formats[] = {"fine", nullptr, "own %d"};
  const XFErrorTable table{3, formats};
  // A gap in the table counts as unknown just like a number beyond its end, whereas entry 2
  // formats its argument as "own 7".
  EXPECT_STREQ(XFErrorTableFormat(&table, 1), "Unknown error code 1 ");
  XFErrorTableSet(&table, 2, 7);
  EXPECT_STREQ(XFErrorGetMessage(), "own 7");
}

TEST_F(Errors, NoticesAreRaisedOnlyWhenAdmittedAndNeverFail) {
  XFErrorSet(kXFNoNetworkToApply);
  // Not admitted at the level in force here, so the earlier error code stands.
  XFErrorReport(XFLogLevel::kWarning, kXFOptimizationNotAvailable, "x");
  EXPECT_EQ(XFErrorGetCode(), kXFNoNetworkToApply);

  ASSERT_EQ(XFLogSetLevelByName("InFo"), kXFOk);
  XFErrorReport(XFLogLevel::kDebug, kXFLoadingFile, "unseen");
  XFErrorReport(XFLogLevel::kInfo, kXFLoadingFile, "f");
  // An admitted notice resets the code to success, but the older error stays in the trace.
  EXPECT_EQ(XFErrorGetCode(), kXFOk);
  EXPECT_STREQ(XFErrorGetMessage(), "No error");
  // Null leaves just the older error in the trace; the log below still holds both notices, oldest
  // first.
  XFErrorTraceReplaceNewest(nullptr);
  EXPECT_STREQ(XFErrorGetTrace(), "No network to apply ");

  XFErrorReport(XFLogLevel::kWarning, kXFOptimizationNotAvailable, "x");
  const std::string warning = "[WARNING] Optimization \"x\" is not available ";
  EXPECT_EQ(XFErrorGetCode(), kXFOk);
  EXPECT_EQ(XFErrorGetTrace(), warning + "\n-> No network to apply ");
  EXPECT_THAT(logged, ElementsAre("[INFO] Loading file \"f\"  ", warning));
}

TEST_F(Errors, AnInternalErrorNamesItsSourceOnStderr) {
  // Without a callback the messages go to stderr, where the test can capture them.
  XFLogSetCallback(nullptr, nullptr);
  CaptureStderr();
  EXPECT_EQ(XFLogSetLevelByName("loud"), kXFInvalidArgument);
  EXPECT_THAT(GetCapturedStderr(),
              StartsWith("[INTERNAL ERROR] Invalid argument  (\"src/xf/src/xfbase/error.cpp\", line "));
  // A refused name leaves the level as it was.
  EXPECT_EQ(XFLogGetLevel(), XFLogLevel::kInternalError);
}

TEST_F(Errors, WithoutAnyMemoryTheTraceStaysAsItWas) {
  const std::string name(200, 'n');
  XFErrorSet(kXFNoNetworkToApply);
  CaptureStderr();
  {
    // The inner braces confine the failure to this one report. The code then tells of the lack of
    // memory, the message is a fixed text, and the trace keeps its older entry.
    const test::FailingAllocation failing(0, 1000);
    XFErrorReport(XFLogLevel::kError, kXFCannotLoadFst, name.c_str());
  }
  EXPECT_THAT(GetCapturedStderr(),
              StartsWith("[ERROR] Memory allocation failed: can't allocated 224 bytes of memory\n"));
  EXPECT_EQ(XFErrorGetCode(), kXFOutOfMemory);
  EXPECT_STREQ(XFErrorGetMessage(), "[FATAL ERROR] Cannot allocate memory for message");
  EXPECT_STREQ(XFErrorGetTrace(), "No network to apply ");
}

TEST_F(Memory, SizesNeitherWrapNorFreeTheBlock) {
  // A size of 0 must still give a block, where the standard realloc may free it.
  auto* block = static_cast<int*>(XFRealloc(XFMalloc(8), 0));
  ASSERT_TRUE(block);
  block = static_cast<int*>(XFRecallocArray(block, 1, 0, sizeof(int)));
  block[0] = 7;
  // Grows from 1 element to 3: the 7 is kept and the two new ones are zeroed.
  block = static_cast<int*>(XFRecallocArray(block, 3, 1, sizeof(int)));

  CaptureStderr();
  // The product is 2 to the 64th, which wraps to 0 in 64 bits. The request must fail and leave the
  // old block valid, as its contents are read afterwards.
  EXPECT_FALSE(XFReallocArray(block, 1ULL << 32, 1ULL << 32));
  GetCapturedStderr();
  EXPECT_EQ(XFErrorGetCode(), kXFOutOfMemory);
  EXPECT_THAT(std::vector(block, block + 3), ElementsAre(7, 0, 0));
  XFFree(block);
}

TEST_F(Memory, OnlyAnUnknownDebugModeIsComplainedOf) {
  // Static, because putenv keeps the pointer itself in the environment, beyond the end of this
  // test.
  static char unknown[] = "XF_DEBUG_HEAP_MODE=other";
  static char known[] = "XF_DEBUG_HEAP_MODE=MALLOC";
  CaptureStderr();
  for (char* setting : {unknown, known}) {
    putenv(setting);
    XFMemReadDebugSettings();
  }
  // One line for two settings: "other" is complained of, while "MALLOC" passes in spite of its
  // capitals.
  EXPECT_EQ(GetCapturedStderr(),
            "[INTERNAL ERROR] Invalid value for XF_DEBUG_HEAP_MODE. Valid values are malloc or internal\n");
}

}  // namespace
