// Page handling of the native Octave form's storage (octave/pages.cpp): what host.cpp does to a
// block's pages rather than to its bytes, where the system allows it.
#ifndef OCTAVE_PAGES_H
#define OCTAVE_PAGES_H

#include <cstddef>

namespace native {

// Moves the first `bytes` of block `from` into block `to` (two blocks of this call). Where both
// lie at the same offset within a page, as the allocator's large blocks do, the whole pages
// between are moved by remapping them rather than copied. Returns false when `from` must never
// be freed (its range may hold another mapping).
bool moveBytes(void* to, void* from, size_t bytes);

// Zeros `bytes` at `p`, as Octave's MEX form zeroes every array it creates. Large blocks usually
// come fresh from the kernel, whose pages read as zeros until first written: on a system without
// swap, where a page that is not resident can only be such a page, only the resident pages are
// written, so a fresh block is not touched twice (once here, once by the module).
void zeroFill(void* p, size_t bytes);

}  // namespace native

#endif
