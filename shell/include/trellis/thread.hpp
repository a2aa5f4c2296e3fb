// Threads with a chosen stack size and name, whose result comes back by move.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace trellis {

// How an OS error is written in reports: `Os { code: 11, kind: WouldBlock,
// message: "Resource temporarily unavailable" }`.
std::string describeOsError(int code);

class JoinHandle {
 public:
  JoinHandle() = default;
  JoinHandle(JoinHandle&&) noexcept;
  JoinHandle& operator=(JoinHandle&&) noexcept;
  ~JoinHandle();

  // Waits for the thread; false when its body did not return normally.
  bool join();

  struct State;

 private:
  friend std::expected<JoinHandle, int> spawnThread(std::string name, std::size_t stackSize,
                                                    std::function<void()> body);
  std::unique_ptr<State> state_;
};

// Starts `body` on a new thread; the error is the OS error code.
std::expected<JoinHandle, int> spawnThread(std::string name, std::size_t stackSize, std::function<void()> body);

}  // namespace trellis
