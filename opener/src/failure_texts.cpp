/*
 * Builds the failure texts by plain concatenation, so the url, path, program or reason appear
 * exactly as given, with no quoting or escaping.
 */
#include "failure_texts.hpp"

namespace opener::texts {

std::string notAllowedToOpenUrl(std::string_view url, std::optional<std::string_view> program) {
  std::string text = "Not allowed to open url " + std::string(url);
  if (program) text += " with " + std::string(*program);
  return text;
}

std::string cannotOpenUrl(std::string_view url, std::string_view reason) {
  return "Failed to open url " + std::string(url) + ": " + std::string(reason);
}

std::string cannotOpenPath(std::string_view path, std::string_view reason) {
  return "Failed to open path " + std::string(path) + ": " + std::string(reason);
}

std::string cannotReveal(std::string_view path, std::string_view reason) {
  return "Failed to reveal " + std::string(path) + ": " + std::string(reason);
}

std::string noSuchProgram(std::string_view program) { return "no program named " + std::string(program); }

}  // namespace opener::texts
