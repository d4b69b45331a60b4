#pragma once
// Read-only data embedded in the executable at build time (see
// tools/embed_resources.cpp), found by file name: "STRTBL", "CASE", ...
#include <cstddef>
#include <string>
#include <string_view>

namespace wenkit {

// Made by the generated source, one per embedded file.
struct ResourceRegistration {
  ResourceRegistration(const char* name, const unsigned char* data, size_t size);
};

// The resource's bytes; raises "Resource %s not found" when there is none.
std::string_view ResourceBytes(std::string_view name);
bool HasResource(std::string_view name);

}  // namespace wenkit
