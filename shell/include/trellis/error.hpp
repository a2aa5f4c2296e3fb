// Errors that end start-up: a readable text and the diagnostic form that
// reports print ("Kind(\"details\")").
#pragma once

#include <string>

namespace trellis {

struct Error {
  std::string kind;     // e.g. "FacilityInitialization"
  std::string message;  // what went wrong, readable

  std::string text() const { return message; }
  std::string diagnostic() const;
};

}  // namespace trellis
