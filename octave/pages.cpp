// Page handling of the native Octave form's storage (octave/pages.h): large blocks moved by
// remapping their pages, and fresh pages left untouched when a block is zeroed.
#include "pages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

namespace native {
namespace {

#if defined(__linux__) && defined(MAP_FIXED_NOREPLACE)
// Moves the whole pages [source, source + len) to `target`, a range inside another block,
// without copying them, and maps fresh pages where they were. Returns false when `source` could
// not be mapped again (its block must then never be freed: its range may hold another mapping).
bool remapPages(void* source, void* target, size_t len) {
  constexpr int kRw = PROT_READ | PROT_WRITE;
  constexpr int kAnon = MAP_PRIVATE | MAP_ANONYMOUS;
  // First to a range of our own, so that a move the kernel refuses (a source it cannot move)
  // unmaps nothing of anyone's.
  void* scratch = mmap(nullptr, len, kRw, kAnon, -1, 0);
  if (scratch == MAP_FAILED) {
    std::memcpy(target, source, len);
    return true;
  }
  if (mremap(source, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, scratch) == MAP_FAILED) {
    // The source is as it was; the scratch range is freed if the refusal left it mapped.
    if (msync(scratch, len, MS_ASYNC) == 0) munmap(scratch, len);
    std::memcpy(target, source, len);
    return true;
  }
  void* refill = mmap(source, len, kRw, kAnon | MAP_FIXED_NOREPLACE, -1, 0);
  const bool freeable = refill == source;
  if (!freeable && refill != MAP_FAILED) munmap(refill, len);
  if (mremap(scratch, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
    // Refused only when the kernel is out of memory for its own records; the target's pages
    // may be gone by then. Without even a fresh mapping there the process cannot go on.
    if (mmap(target, len, kRw, kAnon | MAP_FIXED, -1, 0) == MAP_FAILED) std::abort();
    std::memcpy(target, scratch, len);
    munmap(scratch, len);
  }
  return freeable;
}
#endif

}  // namespace

bool moveBytes(void* to, void* from, size_t bytes) {
#if defined(__linux__) && defined(MAP_FIXED_NOREPLACE)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
  const uintptr_t lo = (t + page - 1) / page * page, hi = (t + bytes) / page * page;
  // Below a megabyte the copy costs less than the system calls.
  if (bytes >= (size_t(1) << 20) && (t - f) % page == 0 && hi > lo) {
    const bool freeable =
        remapPages(reinterpret_cast<void*>(f + (lo - t)), reinterpret_cast<void*>(lo), hi - lo);
    std::memcpy(to, from, lo - t);
    std::memcpy(reinterpret_cast<void*>(hi), reinterpret_cast<void*>(f + (hi - t)), t + bytes - hi);
    return freeable;
  }
#endif
  std::memcpy(to, from, bytes);
  return true;
}

void zeroFill(void* p, size_t bytes) {
#if defined(__linux__)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t b = reinterpret_cast<uintptr_t>(p);
  const uintptr_t lo = (b + page - 1) / page * page, hi = (b + bytes) / page * page;
  struct sysinfo system;
  if (bytes >= (size_t(1) << 20) && hi > lo && sysinfo(&system) == 0 && system.totalswap == 0) {
    std::vector<unsigned char> resident((hi - lo) / page);
    if (mincore(reinterpret_cast<void*>(lo), hi - lo, resident.data()) == 0) {
      std::memset(p, 0, lo - b);
      std::memset(reinterpret_cast<void*>(hi), 0, b + bytes - hi);
      for (size_t k = 0; k < resident.size();) {
        size_t run = k;
        while (run < resident.size() && (resident[run] & 1) == (resident[k] & 1)) ++run;
        if (resident[k] & 1)
          std::memset(reinterpret_cast<void*>(lo + k * page), 0, (run - k) * page);
        k = run;
      }
      return;
    }
  }
#endif
  std::memset(p, 0, bytes);
}

}  // namespace native
