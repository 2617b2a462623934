#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The HTML of the sandbox: the vendor's pages and the frame around generated pages.
namespace SandboxPages {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string escape(std::string_view text);

// A whole HTML document around an already escaped body.
std::string document(std::string_view title, std::string_view body);

// The vendor's pages ("/", "/tour.htm", "/3_5_6.htm"); nothing for any other path.
std::optional<std::string> vendorPage(std::string_view path);

// A body as the program sends it: fields split on "&&", each at its first "=".
Fields splitBody(std::string_view body);

// One submission as a list item, every value escaped.
std::string listItem(const Fields &fields);

} // namespace SandboxPages
