// The application builder: what an application contributes before the shell
// builds and runs it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trellis/bridge/invocation.hpp"
#include "trellis/context.hpp"
#include "trellis/error.hpp"
#include "trellis/facility.hpp"

namespace trellis {

// A certificate the web views trust for one host only (development servers).
struct TrustedCertificate {
  std::string host;
  std::string pem;
};

class Builder {
 public:
  // The default builder: no facilities of the application's own, a command
  // table that handles no command, and the default application menu.
  Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  Builder& facility(std::unique_ptr<Facility> facility);
  Builder& commands(CommandTable table);
  Builder& defaultMenu(bool enabled);
  Builder& trustCertificate(TrustedCertificate certificate);

  // Builds the application with the context and runs its event loop. On
  // success the process ends inside the loop; it returns only the error that
  // stopped building.
  Error run(Context context) &&;

  struct Parts;
  // Hands over what the builder collected (for shells that run the loop themselves).
  std::unique_ptr<Parts> release() &&;

 private:
  std::unique_ptr<Parts> parts_;
};

}  // namespace trellis
