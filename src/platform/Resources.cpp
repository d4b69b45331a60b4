/*
 * Registration constructors fill one unlocked map of names to byte views, which both lookups
 * search.
 */
#include "platform/Resources.h"

#include <map>

#include "platform/Error.h"

namespace wenkit {
namespace {

std::map<std::string, std::string_view, std::less<>>& Registry() {
  // Built on first use, so it exists even for registrations made during static initialization.
  static std::map<std::string, std::string_view, std::less<>> registry;
  return registry;
}

}  // namespace

ResourceRegistration::ResourceRegistration(const char* name, const unsigned char* data,
                                           size_t size) {
  // The bytes are not copied and must outlive every view handed out; a repeated name replaces the
  // earlier entry.
  Registry()[name] = std::string_view(reinterpret_cast<const char*>(data), size);
}

std::string_view ResourceBytes(std::string_view name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) throw ResNotFound(std::string(name));
  return it->second;
}

bool HasResource(std::string_view name) { return Registry().count(name) != 0; }

}  // namespace wenkit
