/*
 * Runs a callable on a named POSIX thread with a chosen stack size and tells the joiner whether it
 * ended by panicking. spawnThread fills a heap State shared by the JoinHandle and the thread. The
 * State sits behind a unique_ptr, so moving the handle leaves the pointers given to the thread
 * valid. The trampoline publishes the name thread-locally, runs the body, and turns a
 * ThreadPanicked throw into the flag that join reads after pthread_join.
 */
#include "trellis/thread.hpp"

#include <cstring>
#include <pthread.h>

#include "thread_state.hpp"

namespace trellis {
namespace detail {
namespace {
// Each thread has its own copy; it stays null on threads that never ran the trampoline.
thread_local const std::string* tlsName = nullptr;
}
const std::string* spawnedThreadName() { return tlsName; }
void setSpawnedThreadName(const std::string* name) { tlsName = name; }
}  // namespace detail

namespace {

// Rust-style names for the common error kinds, so reports read the same on every platform.
const char* errorKind(int code) {
  switch (code) {
    case EAGAIN: return "WouldBlock";
    case ENOMEM: return "OutOfMemory";
    case EINVAL: return "InvalidInput";
    case EPERM: return "PermissionDenied";
    default: return "Other";
  }
}

}  // namespace

std::string describeOsError(int code) {
  return "Os { code: " + std::to_string(code) + ", kind: " + errorKind(code) + ", message: \"" +
         std::strerror(code) + "\" }";
}

struct JoinHandle::State {
  pthread_t thread{};
  std::string name;
  std::function<void()> body;
  bool panicked = false;
  bool joined = false;
};

JoinHandle::JoinHandle(JoinHandle&&) noexcept = default;
JoinHandle& JoinHandle::operator=(JoinHandle&&) noexcept = default;
JoinHandle::~JoinHandle() {
  if (state_ && !state_->joined) pthread_join(state_->thread, nullptr);
}

bool JoinHandle::join() {
  // Returns false for a moved-from handle and on a second call, which is the same answer a panic
  // gives.
  if (!state_ || state_->joined) return false;
  pthread_join(state_->thread, nullptr);
  state_->joined = true;
  return !state_->panicked;
}

namespace {
void* trampoline(void* raw) {
  auto* state = static_cast<JoinHandle::State*>(raw);
  detail::setSpawnedThreadName(&state->name);
  try {
    state->body();
  } catch (const detail::ThreadPanicked&) {
    state->panicked = true;
  }
  return nullptr;
}
}  // namespace

std::expected<JoinHandle, int> spawnThread(std::string name, std::size_t stackSize, std::function<void()> body) {
  JoinHandle handle;
  handle.state_ = std::make_unique<JoinHandle::State>();
  handle.state_->name = std::move(name);
  handle.state_->body = std::move(body);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, stackSize);
  // The thread is created only if the stack size was accepted; otherwise that error is returned.
  if (error == 0) error = pthread_create(&handle.state_->thread, &attr, trampoline, handle.state_.get());
  pthread_attr_destroy(&attr);
  if (error != 0) {
    handle.state_->joined = true;  // nothing to join
    return std::unexpected(error);
  }
  // The OS keeps at most 15 bytes of a thread name; reports use the full one.
  pthread_setname_np(handle.state_->thread, handle.state_->name.substr(0, 15).c_str());
  return handle;
}

}  // namespace trellis
