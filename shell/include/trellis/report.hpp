// Abnormal-termination reports: "thread '<name>' panicked at <file>:<line>:<column>:"
// then the message, on standard error, and exit status 101.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace trellis {

inline constexpr int kFailureExitStatus = 101;

// The name reports give the calling thread: "main" for the process's main
// thread, the name given at spawn for threads started by spawnThread.
std::string currentThreadName();

// Writes the report without ending the process.
void writePanicReport(std::string_view message, std::source_location where = std::source_location::current());

// Writes the report, then ends the process with status 101 on the main
// thread; on a thread started by spawnThread it unwinds that thread instead,
// and its JoinHandle::join answers false.
[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// The message of a failed unwrap: "called `Result::unwrap()` on an `Err` value: " + error.
std::string unwrapFailure(std::string_view error);

}  // namespace trellis
