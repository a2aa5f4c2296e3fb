// A small HTTP server on 127.0.0.1 for GUI tests: answers every GET with
// one fixed HTML page, from a thread of its own.
#pragma once

#include <memory>
#include <string>

namespace opener::testing {

class PageServer {
 public:
  explicit PageServer(std::string html);
  ~PageServer();

  bool ok() const;
  // "http://127.0.0.1:<port>"
  std::string origin() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace opener::testing
