/*
 * Checks that tq::Guarded passes a lambda's result through unchanged and maps what it throws to
 * result codes: std::bad_alloc and OpenCV's out-of-memory error to TQ_E_NO_MEMORY, anything else,
 * a thrown int included, to TQ_E_FAILED.
 */
#include <gtest/gtest.h>

#include <new>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "core/ExportGate.h"

// The oversized allocation below must fail under the address sanitizer as it
// does in production, instead of aborting the process.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

TEST(GuardedExport, ExceptionsBecomeResultCodes) {
  EXPECT_EQ(tq::Guarded([] { return TQ_E_NOT_FOUND; }), TQ_E_NOT_FOUND);
  EXPECT_EQ(tq::Guarded([]() -> TqResult { throw std::bad_alloc(); }), TQ_E_NO_MEMORY);
  EXPECT_EQ(tq::Guarded([]() -> TqResult { throw cv::Exception(cv::Error::StsNoMem, "", "", "", 0); }),
            TQ_E_NO_MEMORY);
  EXPECT_EQ(tq::Guarded([]() -> TqResult { throw cv::Exception(cv::Error::StsBadArg, "", "", "", 0); }),
            TQ_E_FAILED);
  EXPECT_EQ(tq::Guarded([]() -> TqResult { throw std::runtime_error("x"); }), TQ_E_FAILED);
  EXPECT_EQ(tq::Guarded([]() -> TqResult { throw 5; }), TQ_E_FAILED);
}

TEST(GuardedExport, AnOversizedOpenCvAllocationIsReportedNotThrown) {
  const TqResult result = tq::Guarded([] {
    cv::Mat huge(1 << 20, 1 << 20, CV_8UC4);  // 4 TiB
    // The allocation is expected to throw inside the guard, so this return is not reached.
    return huge.empty() ? TQ_E_FAILED : TQ_OK;
  });
  EXPECT_EQ(result, TQ_E_NO_MEMORY);
}

}  // namespace
