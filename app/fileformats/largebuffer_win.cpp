/*
 * Uses the C heap; a zero size still requests one byte, so null means no memory.
 */
#include "fileformats/largebuffer.h"

#include <cstdlib>

char* allocateLargeBuffer(std::size_t size, std::size_t& reserved)
{
    reserved = size;
    return static_cast<char*>(std::malloc(size ? size : 1));
}

void freeLargeBuffer(char* buffer, std::size_t)
{
    std::free(buffer);
}
