#include "hugepages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

void adviseHugePages(const void* vData, std::size_t vBytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2 * 1024 * 1024;
    if (!vData || vBytes < 2 * huge)
        return;
    // Only the whole huge pages inside the buffer: the rest of their memory is someone else's.
    const auto begin = (reinterpret_cast<std::uintptr_t>(vData) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(vData) + vBytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)vData;
    (void)vBytes;
#endif
}
