// A facility whose commands are a table: each row names a command and the
// function that runs it. A command without a row is not handled, so the
// bridge answers "not found".
#pragma once

#include <span>
#include <string_view>

#include "trellis/facility.hpp"

namespace trellis::facilities {

using CommandHandler = void (*)(Invocation&);

struct CommandEntry {
  std::string_view name;
  CommandHandler run;
};

class TableFacility final : public Facility {
 public:
  TableFacility(std::string_view name, std::span<const CommandEntry> commands)
      : name_(name), commands_(commands) {}

  std::string_view name() const override { return name_; }
  bool handle(Invocation& invocation) override;

 private:
  std::string_view name_;
  std::span<const CommandEntry> commands_;
};

}  // namespace trellis::facilities
