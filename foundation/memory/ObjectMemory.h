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
// Memory from the pile while it is active; nil when it is not or cannot serve `size` more.
void* XalPileTryAlloc(size_t size);
// Brackets in which the pile serves nothing (the cell allocators use them).
void XalSuspendPile();
void XalResumePile();

// Item arrays of the lists. An array asked `fromPile` comes from the pile when it can serve,
// else from the general arena; a resize keeps an array where it is unless the pile is full,
// in which case the array moves to the general arena. Where an array lives is read from its
// address, never remembered by the caller.
void* XalArrayAlloc(size_t bytes, bool fromPile);
void* XalArrayRealloc(void* p, size_t oldBytes, size_t newBytes);
void XalArrayFree(void* p, size_t bytes);

// Blocks of the general arena, for buffers that want to stay out of the process's malloc.
void* XalHeapAlloc(size_t size);
void XalHeapFree(void* p, size_t size);
void* XalHeapRealloc(void* p, size_t oldSize, size_t newSize);
