#pragma once
// Hints to the kernel about large buffers.
#include <cstddef>

namespace wenkit {

// Asks for huge pages over the whole 2 MiB blocks of [data, data + size): a
// fresh buffer of many megabytes then costs a few page faults instead of
// thousands. Nothing where the system has no such advice; never fails.
void AdviseHugePages(void* data, size_t size);

}  // namespace wenkit
