/*
 * Tests panic reporting and named threads. writePanicReport prints the thread name, source file,
 * line, column and message to standard error, and unwrapFailure formats a failure text.
 * spawnThread runs a function on a thread with a given name and stack size. A panic inside that
 * thread makes join return false and is reported under the thread's name. Creation failures come
 * back as OS error codes, and describeOsError renders them.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "trellis/report.hpp"
#include "trellis/thread.hpp"

namespace {

TEST(Report, NamesTheThreadAndTheSourcePosition) {
  testing::internal::CaptureStderr();
  // The report prints the location it is passed, so capturing it here fixes the expected line and
  // column.
  const auto where = std::source_location::current();
  trellis::writePanicReport("something broke", where);
  const std::string text = testing::internal::GetCapturedStderr();
  const std::string expected = "thread 'main' panicked at " + std::string(where.file_name()) + ":" +
                               std::to_string(where.line()) + ":" + std::to_string(where.column()) +
                               ":\nsomething broke\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(std::string(where.file_name()).rfind("shell/tests/core/", 0), 0u) << "paths are project-relative";
}

TEST(Report, UnwrapFailureText) {
  EXPECT_EQ(trellis::unwrapFailure("bad"), "called `Result::unwrap()` on an `Err` value: bad");
}

TEST(Thread, RunsWithItsNameAndStackAndReturnsByMove) {
  std::string seenName;
  std::size_t seenStack = 0;
  auto handle = trellis::spawnThread("creating the context", 8 * 1024 * 1024, [&] {
    seenName = trellis::currentThreadName();
    pthread_attr_t attr;
    // The stack size is read back from the running thread. It may be rounded up, so the check
    // below is at least, not equal.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seenStack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(handle.has_value());
  EXPECT_TRUE(handle->join());
  EXPECT_EQ(seenName, "creating the context");
  EXPECT_GE(seenStack, 8u * 1024 * 1024);
}

TEST(Thread, APanicUnwindsOnlyItsThread) {
  testing::internal::CaptureStderr();
  // The panic ends only the worker thread. The test keeps running, and join reports the failure as
  // false.
  auto handle = trellis::spawnThread("worker", 1 << 20, [] { trellis::panic("inner failed"); });
  ASSERT_TRUE(handle.has_value());
  EXPECT_FALSE(handle->join());
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind("thread 'worker' panicked at ", 0), 0u) << text;
  EXPECT_NE(text.find(":\ninner failed\n"), std::string::npos);
}

TEST(Thread, AnImpossibleStackIsAnOsError) {
  // A 2^62-byte stack cannot be created, so spawnThread returns the OS error instead of a handle.
  auto handle = trellis::spawnThread("huge", std::size_t{1} << 62, [] {});
  ASSERT_FALSE(handle.has_value());
  EXPECT_NE(trellis::describeOsError(handle.error()).find("Os { code: "), std::string::npos);
}

TEST(Thread, OsErrorsReadLikeDiagnostics) {
  // EAGAIN is 11 on Linux; the text gives the code, a kind name and the system message.
  EXPECT_EQ(trellis::describeOsError(EAGAIN),
            "Os { code: 11, kind: WouldBlock, message: \"Resource temporarily unavailable\" }");
}

}  // namespace
