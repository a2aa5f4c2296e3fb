/*
 * Builds the rejection texts for refused and unknown commands, inserting the name exactly as
 * given.
 */
#include "trellis/bridge/failure_texts.hpp"

namespace trellis::bridge::texts {

std::string notAllowed(std::string_view commandAsSent) {
  return "Command " + std::string(commandAsSent) + " not allowed by ACL";
}

std::string notFound(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace trellis::bridge::texts
