// The commands of the facilities that answer none yet: each is known by name
// and, until it is built, answered "not found" by the bridge.
#include "command_tables.hpp"

namespace trellis::facilities {
namespace {

// Each row gives only a name, so its run member is value-initialized to a null function pointer.
// Rows are kept in alphabetical order, though lookup by name is a linear exact match and does not
// rely on that order.
constexpr CommandEntry kPath[] = {
    {"basename"}, {"dirname"}, {"extname"}, {"is_absolute"}, {"join"}, {"normalize"}, {"resolve"},
    {"resolve_directory"},
};
constexpr CommandEntry kEvent[] = {{"emit"}, {"emit_to"}, {"listen"}, {"unlisten"}};
constexpr CommandEntry kWebview[] = {
    {"clear_all_browsing_data"}, {"create_webview"}, {"create_webview_window"}, {"get_all_webviews"},
    {"internal_toggle_devtools"}, {"print"}, {"reparent"}, {"set_webview_auto_resize"},
    {"set_webview_background_color"}, {"set_webview_focus"}, {"set_webview_position"},
    {"set_webview_size"}, {"set_webview_zoom"}, {"webview_close"}, {"webview_hide"},
    {"webview_position"}, {"webview_show"}, {"webview_size"},
};
constexpr CommandEntry kResources[] = {{"close"}};
constexpr CommandEntry kImage[] = {{"from_bytes"}, {"from_path"}, {"new"}, {"rgba"}, {"size"}};
// Names are compared byte for byte, so a row must spell the command exactly as the invocation
// names it, including underscores and case.
constexpr CommandEntry kMenu[] = {
    {"append"}, {"create_default"}, {"get"}, {"insert"}, {"is_checked"}, {"is_enabled"}, {"items"},
    {"new"}, {"popup"}, {"prepend"}, {"remove"}, {"remove_at"}, {"set_accelerator"}, {"set_as_app_menu"},
    {"set_as_help_menu_for_nsapp"}, {"set_as_window_menu"}, {"set_as_windows_menu_for_nsapp"},
    {"set_checked"}, {"set_enabled"}, {"set_icon"}, {"set_text"}, {"text"},
};

}  // namespace

// Each accessor returns a span over a static constexpr array, so the view stays valid for the
// whole program and can be stored without copying the rows.
std::span<const CommandEntry> pathCommands() { return kPath; }
std::span<const CommandEntry> eventCommands() { return kEvent; }
std::span<const CommandEntry> webviewCommands() { return kWebview; }
std::span<const CommandEntry> resourcesCommands() { return kResources; }
std::span<const CommandEntry> imageCommands() { return kImage; }
std::span<const CommandEntry> menuCommands() { return kMenu; }

}  // namespace trellis::facilities
