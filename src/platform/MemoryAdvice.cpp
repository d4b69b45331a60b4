/*
 * Shrinks a buffer to the 2 MiB blocks lying wholly inside it and advises the kernel on those
 * alone.
 */
#include "platform/MemoryAdvice.h"

#include <sys/mman.h>

#include <cstdint>

namespace wenkit {

void AdviseHugePages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto start = reinterpret_cast<uintptr_t>(data);
  // Rounded up, while the end is rounded down: 3 MiB starting at 1 MiB leaves 2 to 4 MiB.
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  // Only a hint: a refusal leaves ordinary pages.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace wenkit
