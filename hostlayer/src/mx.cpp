// Array side of the host layer (what libmx provides to a module), plus the test controls.
//
// Every block of storage comes from std::malloc with exactly the bytes the array needs, so a
// sanitizer build reports any read or write past an array. Empty dense arrays have no storage.
// The layer owns every array and block until reset(); modules free nothing, as with the host.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "hostlayer.h"

// The layer's definition of the host array. A dense array holds m * n elements of the class size
// in re (null when empty), plus im when complex. A sparse array holds n + 1 column starts in jc,
// and nzmax row indices and values in ir and re.
struct mxArray_tag {
  mxClassID cls = mxDOUBLE_CLASS;
  bool sparse = false;
  bool complex = false;
  size_t m = 0, n = 0;
  void* re = nullptr;  // dense elements, or a sparse array's values
  void* im = nullptr;
  mwIndex* ir = nullptr;
  mwIndex* jc = nullptr;
  // Room for this many sparse entries. mxGetNzmax reports m * n for dense arrays instead.
  size_t nzmax = 0;
};

namespace hostlayer {
namespace {

// The largest block the layer hands out; a larger request fails as it would on a host short of
// memory, which keeps tests and fuzzing away from real exhaustion.
constexpr size_t kMaxBlock = size_t(1) << 31;

// One process-wide record of everything the layer handed out, plus the fault-injection and
// counting controls.
struct State {
  // Every block handed out, with its requested byte count. mxRealloc and mxSetData use it to
  // recognise host storage, and reset uses it to free everything.
  std::unordered_map<void*, size_t> blocks;
  std::unordered_set<void*> temporaries;  // blocks from mxMalloc that no array holds
  // Every array created, including ones whose storage allocation failed, so reset deletes them
  // all.
  std::vector<mxArray*> arrays;
  int failAt = 0;  // creations left until the injected failure, 0 for none
  // Incremented by every counted request, successful or not.
  int creations = 0;
  // Byte size of the most recent mxRealloc; -1 means none.
  long long lastRealloc = -1;
};

// Built on first use, so it exists before any array is made, whatever the static initialisation
// order.
State& state() {
  static State s;
  return s;
}

// A 0-byte request still gets a 1-byte block, so it has a distinct non-null address to record, but
// the map stores 0 as its size. Array storage passes zero = true so new arrays read as zeros;
// mxMalloc fills its block itself.
void* allocBlock(size_t bytes, bool zero) {
  if (bytes > kMaxBlock) return nullptr;
  void* p = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (p) state().blocks[p] = bytes;
  return p;
}

// True when a * b fits in size_t, with the product stored in out.
bool mulFits(size_t a, size_t b, size_t* out) { return !__builtin_mul_overflow(a, b, out); }

// Element size in bytes. It is 0 for the unknown, cell, struct, void and function classes, which
// createDense then refuses.
size_t classSize(mxClassID c) {
  switch (c) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    default:
      return 0;
  }
}

// A size from the module as the host sees it: negative signed sizes are not sizes.
bool sizeFrom(mwSize v, size_t* out) {
  // Converted through the signed type so that the test compiles away for unsigned sizes.
  if (static_cast<mwSignedIndex>(v) < 0 && std::numeric_limits<mwSize>::is_signed) return false;
  *out = static_cast<size_t>(v);
  return true;
}

// The array is recorded before any storage is requested, so a later allocation failure still
// leaves it for reset to delete.
mxArray* newArray() {
  auto* a = new mxArray_tag;
  state().arrays.push_back(a);
  return a;
}

// Counts a creation and tells whether the injected failure hits it.
bool creationFails() {
  // For example, after failCreation(2) the first request only lowers failAt to 1, and the second
  // lowers it to 0 and fails. failAt then stays 0, so the injected failure hits once.
  State& s = state();
  ++s.creations;
  if (s.failAt > 0 && --s.failAt == 0) return true;
  return false;
}

// count = m * n and bytes = count * element size are both checked for overflow. A 1000-by-1000
// double array needs 8,000,000 bytes. An unknown class returns null.
mxArray* createDense(size_t m, size_t n, mxClassID cls, bool cplx) {
  size_t count = 0, bytes = 0;
  size_t es = classSize(cls);
  if (es == 0 || !mulFits(m, n, &count) || !mulFits(count, es, &bytes)) return nullptr;
  if (bytes > kMaxBlock) return nullptr;
  mxArray* a = newArray();
  a->cls = cls;
  a->m = m;
  a->n = n;
  a->complex = cplx;
  // An empty array keeps null re and im. If a block fails, the caller gets null, and the recorded
  // array is kept until reset.
  if (count > 0) {
    a->re = allocBlock(bytes, true);
    a->im = cplx ? allocBlock(bytes, true) : nullptr;
    if (!a->re || (cplx && !a->im)) return nullptr;
  }
  return a;
}

// Makes three blocks: n + 1 column starts, then nzmax row indices and nzmax values. For n = 2 and
// nzmax = 3 with doubles, jc has 3 entries and re takes 24 bytes.
mxArray* createSparse(size_t m, size_t n, size_t nzmax, mxClassID cls, bool cplx) {
  if (nzmax == 0) nzmax = 1;  // the host always gives room for one entry
  size_t es = classSize(cls), jcBytes = 0, irBytes = 0, valBytes = 0;
  // n + 1 would wrap to 0 for the largest size_t, so that n is refused first.
  if (n == std::numeric_limits<size_t>::max() || !mulFits(n + 1, sizeof(mwIndex), &jcBytes) ||
      !mulFits(nzmax, sizeof(mwIndex), &irBytes) || !mulFits(nzmax, es, &valBytes))
    return nullptr;
  if (jcBytes > kMaxBlock || irBytes > kMaxBlock || valBytes > kMaxBlock) return nullptr;
  mxArray* a = newArray();
  a->cls = cls;
  a->sparse = true;
  a->complex = cplx;
  a->m = m;
  a->n = n;
  a->nzmax = nzmax;
  // Zeroed starts mean jc[n] = 0, so a fresh sparse array has no stored entries.
  a->jc = static_cast<mwIndex*>(allocBlock(jcBytes, true));
  a->ir = static_cast<mwIndex*>(allocBlock(irBytes, true));
  a->re = allocBlock(valBytes, true);
  a->im = cplx ? allocBlock(valBytes, true) : nullptr;
  if (!a->jc || !a->ir || !a->re || (cplx && !a->im)) return nullptr;
  return a;
}

// The number of entries actually stored, jc[n], not the capacity. With jc = {0, 2, 3} it is 3.
size_t storedCount(const mxArray* a) {
  if (!a->sparse) return a->m * a->n;
  return static_cast<size_t>(a->jc[a->n]);
}

}  // namespace

// A test-side builder that calls createDense directly, not mxCreateDoubleMatrix. It is therefore
// neither counted nor hit by injected failures, which apply only to the module's requests. A count
// mismatch throws invalid_argument; a refused size throws bad_alloc.
mxArray* makeDouble(size_t m, size_t n, const std::vector<double>& re,
                    const std::vector<double>& im) {
  if (re.size() != m * n || (!im.empty() && im.size() != m * n))
    throw std::invalid_argument("makeDouble: element count");
  mxArray* a = createDense(m, n, mxDOUBLE_CLASS, !im.empty());
  if (!a) throw std::bad_alloc();
  // Guarded because an empty array has no storage to copy into.
  if (!re.empty()) std::memcpy(a->re, re.data(), re.size() * sizeof(double));
  if (!im.empty()) std::memcpy(a->im, im.data(), im.size() * sizeof(double));
  return a;
}

mxArray* makeScalar(double v) { return makeDouble(1, 1, {v}); }
mxArray* makeRow(const std::vector<double>& v) { return makeDouble(1, v.size(), v); }
mxArray* makeColumn(const std::vector<double>& v) { return makeDouble(v.size(), 1, v); }

// bytes must hold m * n elements of the class size. A class of size 0 makes createDense fail, and
// this throws bad_alloc.
mxArray* makeTyped(mxClassID cls, size_t m, size_t n, const void* bytes) {
  mxArray* a = createDense(m, n, cls, false);
  if (!a) throw std::bad_alloc();
  if (m * n > 0) std::memcpy(a->re, bytes, m * n * classSize(cls));
  return a;
}

mxArray* makeUint32Column(const std::vector<uint32_t>& v) {
  return makeTyped(mxUINT32_CLASS, v.size(), 1, v);
}

mxArray* makeLogical(size_t m, size_t n, const std::vector<int>& v) {
  if (v.size() != m * n) throw std::invalid_argument("makeLogical: element count");
  mxArray* a = createDense(m, n, mxLOGICAL_CLASS, false);
  if (!a) throw std::bad_alloc();
  // Any nonzero input becomes true.
  for (size_t k = 0; k < v.size(); ++k) static_cast<mxLogical*>(a->re)[k] = v[k] != 0;
  return a;
}

// jc must have n + 1 entries. A capacity of 0 means one slot per row index, and createSparse
// raises a total of 0 to 1. Starts and row indices are copied as given, with no check of order or
// range; the callers copy the values.
static mxArray* makeSparseOf(mxClassID cls, size_t m, size_t n, const std::vector<int64_t>& jc,
                             const std::vector<int64_t>& ir, size_t nzmax, bool cplx) {
  if (jc.size() != n + 1) throw std::invalid_argument("makeSparse: column starts");
  if (nzmax == 0) nzmax = ir.size();
  if (nzmax < ir.size()) throw std::invalid_argument("makeSparse: capacity");
  mxArray* a = createSparse(m, n, nzmax, cls, cplx);
  if (!a) throw std::bad_alloc();
  for (size_t j = 0; j <= n; ++j) a->jc[j] = static_cast<mwIndex>(jc[j]);
  for (size_t k = 0; k < ir.size(); ++k) a->ir[k] = static_cast<mwIndex>(ir[k]);
  return a;
}

mxArray* makeSparse(size_t m, size_t n, const std::vector<int64_t>& jc,
                    const std::vector<int64_t>& ir, const std::vector<double>& re,
                    const std::vector<double>& im, size_t nzmax) {
  // One real value, and one imaginary value if any, per row index.
  if (re.size() != ir.size() || (!im.empty() && im.size() != ir.size()))
    throw std::invalid_argument("makeSparse: value count");
  mxArray* a = makeSparseOf(mxDOUBLE_CLASS, m, n, jc, ir, nzmax, !im.empty());
  if (!re.empty()) std::memcpy(a->re, re.data(), re.size() * sizeof(double));
  if (!im.empty()) std::memcpy(a->im, im.data(), im.size() * sizeof(double));
  return a;
}

mxArray* makeSparseLogical(size_t m, size_t n, const std::vector<int64_t>& jc,
                           const std::vector<int64_t>& ir, const std::vector<bool>& v) {
  if (v.size() != ir.size()) throw std::invalid_argument("makeSparseLogical: value count");
  mxArray* a = makeSparseOf(mxLOGICAL_CLASS, m, n, jc, ir, 0, false);
  auto* p = static_cast<mxLogical*>(a->re);
  for (size_t k = 0; k < v.size(); ++k) p[k] = v[k];
  return a;
}

// Dense arrays give all m * n values, sparse arrays the first jc[n]. For an empty dense array the
// null pointer spans zero elements, so the result is empty.
std::vector<double> realOf(const mxArray* a) {
  if (a->cls != mxDOUBLE_CLASS) throw std::invalid_argument("realOf: not double");
  const auto* p = static_cast<const double*>(a->re);
  return std::vector<double>(p, p + storedCount(a));
}

// Returns empty, rather than throwing, for non-double or real arrays.
std::vector<double> imagOf(const mxArray* a) {
  if (a->cls != mxDOUBLE_CLASS || !a->im) return {};
  const auto* p = static_cast<const double*>(a->im);
  return std::vector<double>(p, p + storedCount(a));
}

std::vector<uint32_t> uint32Of(const mxArray* a) {
  if (a->cls != mxUINT32_CLASS || a->sparse) throw std::invalid_argument("uint32Of: class");
  const auto* p = static_cast<const uint32_t*>(a->re);
  return std::vector<uint32_t>(p, p + a->m * a->n);
}

std::vector<int64_t> jcOf(const mxArray* a) {
  if (!a->sparse) throw std::invalid_argument("jcOf: not sparse");
  std::vector<int64_t> v(a->n + 1);
  for (size_t j = 0; j <= a->n; ++j) v[j] = static_cast<int64_t>(a->jc[j]);
  return v;
}

std::vector<int64_t> irOf(const mxArray* a) {
  if (!a->sparse) throw std::invalid_argument("irOf: not sparse");
  std::vector<int64_t> v(storedCount(a));
  for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<int64_t>(a->ir[k]);
  return v;
}

// k counts from the next request on, as creationFails shows.
void failCreation(int k) { state().failAt = k; }
int creationCount() { return state().creations; }
int liveTemporaries() { return static_cast<int>(state().temporaries.size()); }
long long lastReallocBytes() { return state().lastRealloc; }

// Arrays, blocks and temporaries stay valid; only the controls and counters restart.
void clearCounters() {
  State& s = state();
  s.failAt = 0;
  s.creations = 0;
  s.lastRealloc = -1;
}

// Arrays hold only pointers into recorded blocks, so freeing the blocks and then deleting the
// arrays frees each allocation once. Every pointer obtained before this call then dangles.
void reset() {
  State& s = state();
  for (auto& b : s.blocks) std::free(b.first);
  for (mxArray* a : s.arrays) delete a;
  s.blocks.clear();
  s.temporaries.clear();
  s.arrays.clear();
  clearCounters();
}

// out holds the slots followed by kGuard entries pointing at the static guardMark. For nOut = 0
// there is one slot at index 0 and guards at 1 to 4, so a write to plhs[1] reports slot 1 of 1.
// Only HostError is caught. The guard check runs after an error too, and it throws through any
// result.
CallResult call(MexEntry entry, int nOut, const std::vector<const mxArray*>& in) {
  // The slots the host offers, then guard slots that a module must never touch.
  constexpr int kGuard = 4;
  static mxArray guardMark;
  int slots = nOut > 1 ? nOut : 1;
  std::vector<mxArray*> out(static_cast<size_t>(slots + kGuard), nullptr);
  for (int g = 0; g < kGuard; ++g) out[static_cast<size_t>(slots + g)] = &guardMark;
  std::vector<const mxArray*> args(in);
  CallResult r;
  try {
    entry(nOut, out.data(), static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
  } catch (const HostError& e) {
    r.failed = true;
    r.error = e.what();
  }
  for (int g = 0; g < kGuard; ++g)
    if (out[static_cast<size_t>(slots + g)] != &guardMark)
      throw LayerFault("module wrote output slot " + std::to_string(slots + g) + " of " +
                       std::to_string(slots));
  // Drops the guards, leaving the offered slots with null where the module wrote nothing.
  out.resize(static_cast<size_t>(slots));
  r.out = out;
  return r;
}

}  // namespace hostlayer

using hostlayer::LayerFault;

extern "C" {

size_t mxGetM(const mxArray* a) { return a->m; }
size_t mxGetN(const mxArray* a) { return a->n; }
size_t mxGetNumberOfElements(const mxArray* a) { return a->m * a->n; }
size_t mxGetElementSize(const mxArray* a) { return hostlayer::classSize(a->cls); }
mxClassID mxGetClassID(const mxArray* a) { return a->cls; }
bool mxIsDouble(const mxArray* a) { return a->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* a) { return a->cls == mxSINGLE_CLASS; }
bool mxIsUint32(const mxArray* a) { return a->cls == mxUINT32_CLASS; }
bool mxIsInt32(const mxArray* a) { return a->cls == mxINT32_CLASS; }
bool mxIsLogical(const mxArray* a) { return a->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* a) { return a->cls == mxCHAR_CLASS; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsComplex(const mxArray* a) { return a->complex; }
bool mxIsEmpty(const mxArray* a) { return a->m == 0 || a->n == 0; }

// As in the hosts, the value pointers are the raw storage whatever the class.
double* mxGetPr(const mxArray* a) { return static_cast<double*>(a->re); }
// Null for a real array.
double* mxGetPi(const mxArray* a) { return static_cast<double*>(a->im); }
void* mxGetData(const mxArray* a) { return a->re; }
mwIndex* mxGetIr(const mxArray* a) { return a->ir; }
mwIndex* mxGetJc(const mxArray* a) { return a->jc; }
mwSize mxGetNzmax(const mxArray* a) {
  return static_cast<mwSize>(a->sparse ? a->nzmax : a->m * a->n);
}

// A sparse complex array yields only its real part. Dense int64 and uint64 values above 2^53 may
// round when converted to double. Classes without numeric elements give 0.
double mxGetScalar(const mxArray* a) {
  // An empty array has no first element; the host reports an error of its own.
  if (a->m * a->n == 0) throw hostlayer::HostError("mxGetScalar: the array is empty");
  if (a->sparse) {
    // The (0, 0) element: the first stored entry when it lies in row 0 of column 0.
    bool first = a->jc[1] > 0 && a->ir[0] == 0;
    // With jc = {0, 2, 3} and ir starting at 0, this returns re[0]. If column 0 is empty (jc[1] =
    // 0), the result is 0.
    if (!first) return 0.0;
    if (a->cls == mxLOGICAL_CLASS) return static_cast<const mxLogical*>(a->re)[0] ? 1.0 : 0.0;
    return static_cast<const double*>(a->re)[0];
  }
  switch (a->cls) {
    case mxDOUBLE_CLASS:
      return static_cast<const double*>(a->re)[0];
    case mxSINGLE_CLASS:
      return static_cast<const float*>(a->re)[0];
    case mxLOGICAL_CLASS:
      return static_cast<const mxLogical*>(a->re)[0] ? 1.0 : 0.0;
    case mxCHAR_CLASS:
      return static_cast<const mxChar*>(a->re)[0];
    case mxINT8_CLASS:
      return static_cast<const int8_t*>(a->re)[0];
    case mxUINT8_CLASS:
      return static_cast<const uint8_t*>(a->re)[0];
    case mxINT16_CLASS:
      return static_cast<const int16_t*>(a->re)[0];
    case mxUINT16_CLASS:
      return static_cast<const uint16_t*>(a->re)[0];
    case mxINT32_CLASS:
      return static_cast<const int32_t*>(a->re)[0];
    case mxUINT32_CLASS:
      return static_cast<const uint32_t*>(a->re)[0];
    case mxINT64_CLASS:
      return static_cast<double>(static_cast<const int64_t*>(a->re)[0]);
    case mxUINT64_CLASS:
      return static_cast<double>(static_cast<const uint64_t*>(a->re)[0]);
    default:
      return 0.0;
  }
}

// Delegates, so the request is counted once.
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, complexity);
}

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity complexity) {
  // Counted before the sizes are checked, so a request refused for a negative size still uses up
  // the injected failure.
  if (hostlayer::creationFails()) return nullptr;
  size_t mm = 0, nn = 0;
  if (!hostlayer::sizeFrom(m, &mm) || !hostlayer::sizeFrom(n, &nn)) return nullptr;
  return hostlayer::createDense(mm, nn, cls, complexity == mxCOMPLEX);
}

// Always double class. A capacity of 0 still gets room for one entry.
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity complexity) {
  if (hostlayer::creationFails()) return nullptr;
  size_t mm = 0, nn = 0, cap = 0;
  if (!hostlayer::sizeFrom(m, &mm) || !hostlayer::sizeFrom(n, &nn) ||
      !hostlayer::sizeFrom(nzmax, &cap))
    return nullptr;
  return hostlayer::createSparse(mm, nn, cap, mxDOUBLE_CLASS, complexity == mxCOMPLEX);
}

// The size is recorded before any check, so even refused requests update lastReallocBytes. It is
// neither counted nor subject to injected failures. Too large a size returns null and leaves the
// old block in place.
void* mxRealloc(void* ptr, size_t size) {
  auto& s = hostlayer::state();
  s.lastRealloc = static_cast<long long>(size);
  if (ptr && !s.blocks.count(ptr)) throw LayerFault("mxRealloc of storage the host never gave");
  if (size > hostlayer::kMaxBlock) return nullptr;
  if (size == 0) {
    // Like the host, a resize to nothing frees the block and returns null.
    if (ptr) {
      s.blocks.erase(ptr);
      std::free(ptr);
    }
    return nullptr;
  }
  // With a null ptr this acts as a fresh allocation. That block is recorded but not made a
  // temporary.
  void* p = std::realloc(ptr, size);
  if (!p) return nullptr;
  if (ptr) s.blocks.erase(ptr);
  s.blocks[p] = size;
  // A temporary stays a temporary at its new address.
  if (ptr && s.temporaries.erase(ptr)) s.temporaries.insert(p);
  return p;
}

// Counted, and can be made to fail. A 0-byte request still returns a recorded 1-byte block.
void* mxMalloc(size_t size) {
  if (hostlayer::creationFails()) return nullptr;
  void* p = hostlayer::allocBlock(size, false);
  if (!p) return nullptr;
  // Not zeroed, as on the hosts: a module that reads before it writes sees this pattern.
  std::memset(p, 0xA5, size);
  hostlayer::state().temporaries.insert(p);
  return p;
}

void mxFree(void* ptr) {
  if (!ptr) return;
  auto& s = hostlayer::state();
  // Only blocks from mxMalloc that no array holds may be freed here. Array storage, or a block
  // already passed to mxSetData, raises LayerFault.
  if (!s.temporaries.count(ptr)) throw LayerFault("mxFree of storage that mxMalloc did not give");
  s.temporaries.erase(ptr);
  s.blocks.erase(ptr);
  std::free(ptr);
}

// data must be null or a block from the layer. Handing it over removes it from the temporaries, so
// liveTemporaries stops counting it and mxFree refuses it. The previous storage stays recorded
// until reset, and the shape and class are unchanged.
void mxSetData(mxArray* a, void* data) {
  if (data && !hostlayer::state().blocks.count(data))
    throw LayerFault("mxSetData with storage the host never gave");
  hostlayer::state().temporaries.erase(data);
  a->re = data;
}

void mxSetM(mxArray* a, mwSize m) {
  size_t mm = 0;
  // A negative count is a LayerFault here, rather than a null result as in the creation calls.
  // Storage is not resized.
  if (!hostlayer::sizeFrom(m, &mm)) throw LayerFault("mxSetM with a negative row count");
  a->m = mm;
}

}  // extern "C"
