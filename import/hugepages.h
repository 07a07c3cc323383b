#pragma once

#include <cstddef>

// Asks that a large buffer about to be filled be backed by huge pages where the system allows:
// filled in 4 KB pages, a table of hundreds of megabytes costs a page fault for each, and on a
// virtual machine each fault is dear. Smaller buffers, and systems without them, are left as
// they are.
void adviseHugePages(const void* vData, std::size_t vBytes);
