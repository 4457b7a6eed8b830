#include "fileformats/largebuffer.h"

#include <sys/mman.h>

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
} // namespace

char* allocateLargeBuffer(std::size_t size, std::size_t& reserved)
{
    reserved = (size + HugePage - 1) / HugePage * HugePage;
    void* memory = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        reserved = 0;
        return nullptr;
    }
    // Only advice: without transparent huge pages the buffer works the same, just slower to fill.
    madvise(memory, reserved, MADV_HUGEPAGE);
    return static_cast<char*>(memory);
}

void freeLargeBuffer(char* buffer, std::size_t reserved)
{
    if (buffer)
        munmap(buffer, reserved);
}
