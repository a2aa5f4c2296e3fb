// A stand-in org.freedesktop.FileManager1 on the test's session bus: it
// records the URIs of every ShowItems call, or answers with an error.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace opener::testing {

class FileManagerStandIn {
 public:
  // Connects to the session bus and takes the name; `fail` makes every call
  // answer with an error.
  explicit FileManagerStandIn(bool fail = false);
  ~FileManagerStandIn();

  bool ready() const;
  const std::vector<std::vector<std::string>>& shownItems() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace opener::testing
