#pragma once
// Where root objects' memory comes from: the pile while it is active, else the object
// arena. The collectors and the cell allocators build on these entry points.

#include <cstddef>

// Memory for a root object of `size` bytes (the real instance size).
void* XalRootAlloc(size_t size);
// Gives back memory from XalRootAlloc (pile blocks go back to the pile).
void XalRootFree(void* p, size_t size);
// True when `p` lies inside the pile's current block.
bool XalPileOwns(const void* p);
bool XalPileIsActive();
void XalBeginPile();
void XalEndPile();
