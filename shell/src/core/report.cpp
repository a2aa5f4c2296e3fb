/*
 * Writes panic reports to stderr and ends the failing thread or process. A thread with a recorded
 * spawned name panics by throwing ThreadPanicked. Any other thread, including main, flushes stdout
 * and exits the process immediately with the failure status.
 */
#include "trellis/report.hpp"

#include <cstdio>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include "thread_state.hpp"

namespace trellis {

std::string currentThreadName() {
  if (const std::string* name = detail::spawnedThreadName()) return *name;
  // On Linux the main thread's id equals the process id, which is how main is recognised without a
  // recorded name.
  if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return "main";
  return "<unnamed>";
}

void writePanicReport(std::string_view message, std::source_location where) {
  std::string report = "\nthread '" + currentThreadName() + "' panicked at " + where.file_name() + ":" +
                       std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" +
                       std::string(message) + "\n";
  // Drops the leading newline, so the written report begins with "thread".
  report.erase(0, 1);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void panic(std::string_view message, std::source_location where) {
  writePanicReport(message, where);
  if (detail::spawnedThreadName()) throw detail::ThreadPanicked{};
  std::fflush(stdout);
  ::_exit(kFailureExitStatus);
}

std::string unwrapFailure(std::string_view error) {
  return "called `Result::unwrap()` on an `Err` value: " + std::string(error);
}

}  // namespace trellis
