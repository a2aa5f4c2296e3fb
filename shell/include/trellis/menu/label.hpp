// Menu label texts: access-key markers and labels built from the app name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trellis::menu {

// The label as shown: every single "&" (an access-key marker) is removed and
// "&&" shows as one "&".
std::string displayLabel(std::string_view storedLabel);

// `word` + " " + `appName` with white space trimmed from both ends; the word
// alone when there is no app name.
std::string appNameLabel(std::string_view word, const std::optional<std::string>& appName);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view trimWhiteSpace(std::string_view text);

// Whether the text is well-formed UTF-8 without NUL characters, which every
// native menu toolkit needs for its labels.
bool isUsableLabelText(std::string_view text);

}  // namespace trellis::menu
