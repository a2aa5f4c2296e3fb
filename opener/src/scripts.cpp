/*
 * Hands out the embedded page and link scripts as views from the trellis::embedded accessors.
 */
#include "scripts.hpp"

namespace trellis::embedded {
std::string_view opener_page_js();
std::string_view opener_link_js();
}  // namespace trellis::embedded

namespace opener {

std::string_view pageScript() { return trellis::embedded::opener_page_js(); }

std::string_view linkScript() { return trellis::embedded::opener_link_js(); }

}  // namespace opener
