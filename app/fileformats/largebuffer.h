#pragma once

#include <cstddef>

// Memory for one large, short-lived buffer (the bytes of a big hosts file).
// Filling fresh memory costs a page fault per 4 KiB page, which on some
// virtual machines takes longer than parsing the file; where the system
// offers huge pages the buffer asks for them. Null when no memory is left.
char* allocateLargeBuffer(std::size_t size, std::size_t& reserved);
void freeLargeBuffer(char* buffer, std::size_t reserved);
