/*
 * Collects facilities, the command table, the menu flag and a trusted certificate into heap-held
 * parts, which run moves into an App that it builds and runs.
 */
#include <cstdlib>

#include "app/app.hpp"

namespace trellis {

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::facility(std::unique_ptr<Facility> facility) {
  parts_->facilities.push_back(std::move(facility));
  return *this;
}

Builder& Builder::commands(CommandTable table) {
  parts_->commands = std::move(table);
  return *this;
}

Builder& Builder::defaultMenu(bool enabled) {
  parts_->defaultMenu = enabled;
  return *this;
}

Builder& Builder::trustCertificate(TrustedCertificate certificate) {
  parts_->certificate = std::move(certificate);
  return *this;
}

std::unique_ptr<Builder::Parts> Builder::release() && { return std::move(parts_); }

Error Builder::run(Context context) && {
  int status = 0;
  {
    // The inner scope destroys the App before std::exit, which does not run destructors of local
    // objects; a build failure returns its error instead of exiting.
    App app(std::move(context), std::move(*parts_));
    if (auto built = app.build(); !built) return built.error();
    status = app.run();
  }
  std::exit(status);
}

}  // namespace trellis
