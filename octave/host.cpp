// The host side of the native Octave form: the mx/mex operations over Octave's own values.
//
// An input answers every question as Octave's MEX interface answers it for the same value, and
// where that interface converts a value to hand out its storage (a complex array into separate
// real and imaginary parts, a range or a diagonal matrix into a full one), Octave's own conversion
// is made, once, and answers from then on, as for a MEX module. Created arrays are zeroed, as the
// MEX form's are, and hold storage from ::operator new, the allocator Octave's Array<T> and
// Sparse<T> free their data with, of exactly the size Octave will free, so each becomes an Octave
// value without a copy. A failed check ends
// the call with Octave's error text for a MEX module, "NAME: text", once everything the call
// created is freed.
#include <octave/interpreter.h>
#include <octave/mxarray.h>
#include <octave/oct-shlib.h>
#include <octave/oct.h>
#include <octave/ov-dld-fcn.h>
#include <octave/parse.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "native.h"
#include "pages.h"

static_assert(sizeof(octave_idx_type) == sizeof(int64_t), "Octave built with 64-bit indices");

struct mxArray_tag {
  // An input: the caller's value, and Octave's own MEX conversion of it once one was needed.
  bool isInput = false;
  octave_value value;
  std::unique_ptr<mxArray> converted;
  // A created array.
  mxClassID cls = mxDOUBLE_CLASS;
  bool sparse = false;
  bool complex = false;
  octave_idx_type m = 0, n = 0, nzmax = 0;
  void* re = nullptr;  // dense elements, or a sparse array's values
  void* im = nullptr;
  octave_idx_type* ir = nullptr;
  octave_idx_type* jc = nullptr;
  octave_value result;  // once handed to Octave
};

namespace native {
namespace {

// What mexErrMsgTxt throws: the call ends, and its text is reported once the call is unwound.
struct Failure {
  std::string text;
};

size_t classSize(mxClassID cls) {
  switch (cls) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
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
      return 0;  // no storage of its own that Octave could take over
  }
}

// One call of a module: its arrays and every block of storage they hold.
class Call {
 public:
  explicit Call(const char* name) : name_(name), outer_(current_) { current_ = this; }
  ~Call() {
    current_ = outer_;
    for (const Block& b : blocks_) ::operator delete(b.p, b.bytes);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  static Call& current() {
    if (!current_) error("mx operation outside a native module call");
    return *current_;
  }
  const char* name() const { return name_; }

  mxArray_tag* newArray() {
    arrays_.push_back(std::make_unique<mxArray_tag>());
    return arrays_.back().get();
  }

  // A block of storage, zeroed on request; an allocation failure is Octave's error for a MEX
  // module's, with its text.
  void* allocate(size_t bytes, bool zeroed) {
    blocks_.reserve(blocks_.size() + 1);
    void* p = nullptr;
    try {
      p = ::operator new(bytes);
    } catch (const std::bad_alloc&) {
      error("%s: failed to allocate %zd bytes of memory", name_, bytes);
    }
    blocks_.push_back({p, bytes});
    if (zeroed) zeroFill(p, bytes);
    return p;
  }

  // The size of a block of this call, or -1 for a pointer that is not one.
  ptrdiff_t sizeOf(const void* p) const {
    for (const Block& b : blocks_)
      if (b.p == p) return static_cast<ptrdiff_t>(b.bytes);
    return -1;
  }

  void release(void* p) {
    auto it = find(p);
    ::operator delete(it->p, it->bytes);
    blocks_.erase(it);
  }

  // The block becomes Octave's, which frees it with ::operator delete of the same size.
  void disown(void* p) { blocks_.erase(find(p)); }

  // mxRealloc: null on failure, the block then unchanged.
  void* resize(void* p, size_t bytes) {
    if (!p) return allocate(bytes, false);
    const ptrdiff_t old = sizeOf(p);
    if (old < 0) error("%s: mxRealloc of storage the host did not give", name_);
    if (bytes == 0) {
      // As the C library's realloc does for Octave's MEX form: the block is freed.
      release(p);
      return nullptr;
    }
    if (bytes == static_cast<size_t>(old)) return p;
    blocks_.reserve(blocks_.size() + 1);
    void* q = nullptr;
    try {
      q = ::operator new(bytes);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    blocks_.push_back({q, bytes});
    if (moveBytes(q, p, std::min(bytes, static_cast<size_t>(old))))
      release(p);
    else
      disown(p);
    return q;
  }

  // A block of exactly `bytes` holding what `p` holds (zeros beyond it), the size Octave will
  // free: `p` itself when it has that size, as every array a module leaves sized as it says does.
  void* exact(void* p, size_t bytes) {
    const ptrdiff_t have = p ? sizeOf(p) : -1;
    if (have == static_cast<ptrdiff_t>(bytes)) return p;
    void* q = allocate(bytes, true);
    if (have > 0) {
      std::memcpy(q, p, std::min(bytes, static_cast<size_t>(have)));
      release(p);
    }
    return q;
  }

 private:
  struct Block {
    void* p;
    size_t bytes;
  };
  std::vector<Block>::iterator find(void* p) {
    return std::find_if(blocks_.begin(), blocks_.end(), [p](const Block& b) { return b.p == p; });
  }

  static Call* current_;
  const char* name_;
  Call* outer_;
  std::vector<std::unique_ptr<mxArray_tag>> arrays_;
  std::vector<Block> blocks_;
};

Call* Call::current_ = nullptr;

// The storage of `count` elements T at `p`, as a block of exactly that size (still the call's).
template <typename T>
T* exactly(Call& call, void* p, octave_idx_type count) {
  return static_cast<T*>(call.exact(p, static_cast<size_t>(count) * sizeof(T)));
}

// The same, handed over: from here Octave frees it.
template <typename T>
T* take(Call& call, void* p, octave_idx_type count) {
  T* block = exactly<T>(call, p, count);
  call.disown(block);
  return block;
}

template <typename T>
octave_value denseOf(Call& call, mxArray_tag& a, const dim_vector& dv) {
  return octave_value(Array<T>(take<T>(call, a.re, dv.numel()), dv));
}

template <typename T, typename ArrayT>
octave_value integersOf(Call& call, mxArray_tag& a, const dim_vector& dv) {
  return octave_value(ArrayT(Array<T>(take<T>(call, a.re, dv.numel()), dv)));
}

// Octave holds complex values interleaved: the two parts are merged into `out`.
template <typename T>
void merge(Call& call, mxArray_tag& a, octave_idx_type count, std::complex<T>* out) {
  T* re = exactly<T>(call, a.re, count);
  T* im = exactly<T>(call, a.im, count);
  for (octave_idx_type k = 0; k < count; ++k) out[k] = std::complex<T>(re[k], im[k]);
  call.release(re);
  call.release(im);
}

template <typename T>
octave_value complexOf(Call& call, mxArray_tag& a, const dim_vector& dv) {
  Array<std::complex<T>> z(dv);
  merge(call, a, dv.numel(), z.fortran_vec());
  return octave_value(z);
}

octave_value sparseOf(Call& call, mxArray_tag& a) {
  const dim_vector dv(a.m, a.n);
  const octave_idx_type cap = a.nzmax;
  auto* jc = exactly<octave_idx_type>(call, a.jc, a.n + 1);
  auto* ir = exactly<octave_idx_type>(call, a.ir, cap);
  if (!a.complex) {
    auto* re = exactly<double>(call, a.re, cap);
    for (void* block : {static_cast<void*>(jc), static_cast<void*>(ir), static_cast<void*>(re)})
      call.disown(block);
    return octave_value(Sparse<double>(dv, cap, re, ir, jc));
  }
  auto* z = static_cast<Complex*>(call.allocate(static_cast<size_t>(cap) * sizeof(Complex), false));
  merge(call, a, cap, z);
  for (void* block : {static_cast<void*>(jc), static_cast<void*>(ir), static_cast<void*>(z)})
    call.disown(block);
  return octave_value(SparseComplexMatrix(Sparse<Complex>(dv, cap, z, ir, jc)));
}

// A created array as the Octave value its MEX form would return, taking over its storage.
octave_value valueOf(Call& call, mxArray_tag& a) {
  if (a.sparse) return sparseOf(call, a);
  const dim_vector dv(a.m, a.n);
  if (a.complex) {
    if (a.cls == mxDOUBLE_CLASS) return complexOf<double>(call, a, dv);
    if (a.cls == mxSINGLE_CLASS) return complexOf<float>(call, a, dv);
    error("complex integer types are not supported");
  }
  switch (a.cls) {
    case mxDOUBLE_CLASS:
      return denseOf<double>(call, a, dv);
    case mxSINGLE_CLASS:
      return denseOf<float>(call, a, dv);
    case mxLOGICAL_CLASS:
      return octave_value(boolNDArray(Array<bool>(take<bool>(call, a.re, dv.numel()), dv)));
    case mxINT8_CLASS:
      return integersOf<octave_int8, int8NDArray>(call, a, dv);
    case mxUINT8_CLASS:
      return integersOf<octave_uint8, uint8NDArray>(call, a, dv);
    case mxINT16_CLASS:
      return integersOf<octave_int16, int16NDArray>(call, a, dv);
    case mxUINT16_CLASS:
      return integersOf<octave_uint16, uint16NDArray>(call, a, dv);
    case mxINT32_CLASS:
      return integersOf<octave_int32, int32NDArray>(call, a, dv);
    case mxUINT32_CLASS:
      return integersOf<octave_uint32, uint32NDArray>(call, a, dv);
    case mxINT64_CLASS:
      return integersOf<octave_int64, int64NDArray>(call, a, dv);
    case mxUINT64_CLASS:
      return integersOf<octave_uint64, uint64NDArray>(call, a, dv);
    default:
      error("%s: no Octave value for an array of class %d", call.name(), a.cls);
  }
}

}  // namespace

// ---- the operations ------------------------------------------------------------------------

namespace {

// The class of a value as Octave's MEX interface names it.
mxClassID classIdOf(const octave_value& v) {
  static const struct {
    const char* name;
    mxClassID id;
  } kClasses[] = {{"double", mxDOUBLE_CLASS},
                  {"single", mxSINGLE_CLASS},
                  {"char", mxCHAR_CLASS},
                  {"logical", mxLOGICAL_CLASS},
                  {"cell", mxCELL_CLASS},
                  {"struct", mxSTRUCT_CLASS},
                  {"function_handle", mxFUNCTION_CLASS},
                  {"int8", mxINT8_CLASS},
                  {"uint8", mxUINT8_CLASS},
                  {"int16", mxINT16_CLASS},
                  {"uint16", mxUINT16_CLASS},
                  {"int32", mxINT32_CLASS},
                  {"uint32", mxUINT32_CLASS},
                  {"int64", mxINT64_CLASS},
                  {"uint64", mxUINT64_CLASS}};
  const std::string name = v.class_name();
  for (const auto& c : kClasses)
    if (name == c.name) return c.id;
  return mxUNKNOWN_CLASS;
}

// Octave's MEX element sizes (its char and logical elements are one byte).
size_t inputElementSize(mxClassID cls) {
  switch (cls) {
    case mxCELL_CLASS:
    case mxSTRUCT_CLASS:
      return sizeof(mxArray*);
    case mxCHAR_CLASS:
      return 1;
    default:
      return classSize(cls);
  }
}

// The conversion Octave's MEX interface makes of an input to hand out storage it does not hold
// as a MEX module reads it.
const mxArray& converted(const mxArray_tag* a) {
  if (!a->converted) {
    mxArray* c = a->value.as_mxArray(false);
    if (!c)
      error("%s: no MEX form for an input of class %s", Call::current().name(),
            a->value.class_name().c_str());
    const_cast<mxArray_tag*>(a)->converted.reset(c);
  }
  return *a->converted;
}

}  // namespace

void fail(const char* text) { throw Failure{text ? text : ""}; }

int64_t rows(const mxArray_tag* a) {
  if (!a->isInput) return a->m;
  return a->converted ? a->converted->get_m() : a->value.rows();
}

int64_t columns(const mxArray_tag* a) {
  if (!a->isInput) return a->n;
  if (a->converted) return a->converted->get_n();
  // Every dimension after the first.
  const dim_vector dv = a->value.dims();
  int64_t n = 1;
  for (int k = 1; k < dv.ndims(); ++k) n *= dv(k);
  return n;
}

int64_t elements(const mxArray_tag* a) {
  if (!a->isInput) return a->m * a->n;
  return a->converted ? a->converted->get_number_of_elements() : a->value.numel();
}

size_t elementSize(const mxArray_tag* a) {
  if (!a->isInput) return a->sparse ? sizeof(double) : classSize(a->cls);
  return a->converted ? a->converted->get_element_size() : inputElementSize(classIdOf(a->value));
}

int classOf(const mxArray_tag* a) {
  if (!a->isInput) return a->cls;
  return a->converted ? a->converted->get_class_id() : classIdOf(a->value);
}

bool is(const mxArray_tag* a, Predicate p) {
  if (const mxArray* c = a->converted.get()) {
    switch (p) {
      case kDouble:
        return c->is_double();
      case kSingle:
        return c->is_single();
      case kUint32:
        return c->is_uint32();
      case kInt32:
        return c->is_int32();
      case kLogical:
        return c->is_logical();
      case kChar:
        return c->is_char();
      case kSparse:
        return c->is_sparse();
      case kComplex:
        return c->is_complex();
      case kEmpty:
        return c->isempty();
    }
  } else if (a->isInput) {
    const octave_value& v = a->value;
    switch (p) {
      case kDouble:
        return v.is_double_type();
      case kSingle:
        return v.is_single_type();
      case kUint32:
        return v.is_uint32_type();
      case kInt32:
        return v.is_int32_type();
      case kLogical:
        return v.islogical();
      case kChar:
        return v.is_string();
      case kSparse:
        return v.issparse();
      case kComplex:
        return v.iscomplex();
      case kEmpty:
        return v.numel() == 0;
    }
  } else {
    switch (p) {
      case kDouble:
        return a->cls == mxDOUBLE_CLASS;
      case kSingle:
        return a->cls == mxSINGLE_CLASS;
      case kUint32:
        return a->cls == mxUINT32_CLASS;
      case kInt32:
        return a->cls == mxINT32_CLASS;
      case kLogical:
        return a->cls == mxLOGICAL_CLASS;
      case kChar:
        return false;
      case kSparse:
        return a->sparse;
      case kComplex:
        return a->complex;
      case kEmpty:
        return a->m * a->n == 0;
    }
  }
  return false;
}

void* realData(const mxArray_tag* a) {
  if (!a->isInput) return a->re;
  if (!a->converted) {
    // Octave's own storage when it holds what a MEX module reads: real values.
    const void* p = a->value.mex_get_data();
    if (p && a->value.isreal()) return const_cast<void*>(p);
  }
  return converted(a).get_data();
}

void* imagData(const mxArray_tag* a) {
  if (!a->isInput) return a->im;
  if (!a->converted && a->value.isnumeric() && a->value.isreal()) return nullptr;
  return converted(a).get_imag_data();
}

int64_t* rowIndices(const mxArray_tag* a) {
  if (a->converted) return a->converted->get_ir();
  if (a->isInput) return const_cast<int64_t*>(a->value.mex_get_ir());
  if (!a->sparse) error("%s: row indices of a full array", Call::current().name());
  return a->ir;
}

int64_t* columnStarts(const mxArray_tag* a) {
  if (a->converted) return a->converted->get_jc();
  if (a->isInput) return const_cast<int64_t*>(a->value.mex_get_jc());
  if (!a->sparse) error("%s: column starts of a full array", Call::current().name());
  return a->jc;
}

int64_t capacity(const mxArray_tag* a) {
  if (a->converted) return a->converted->get_nzmax();
  if (a->isInput) return a->value.nzmax();
  if (!a->sparse) error("%s: capacity of a full array", Call::current().name());
  return a->nzmax;
}

double scalar(const mxArray_tag* a) {
  if (a->converted) return a->converted->get_scalar();
  if (a->isInput) {
    const octave_value& v = a->value;
    if (!v.issparse()) return v.scalar_value(true);
    // Of a sparse array, its first stored value (the real part when complex).
    const void* p = v.mex_get_data();
    if (!p) return 0.0;
    return v.islogical() ? *static_cast<const bool*>(p) : *static_cast<const double*>(p);
  }
  if (a->sparse || a->m * a->n == 0) error("%s: no scalar in this array", Call::current().name());
  switch (a->cls) {
    case mxDOUBLE_CLASS:
      return *static_cast<const double*>(a->re);
    case mxSINGLE_CLASS:
      return *static_cast<const float*>(a->re);
    case mxLOGICAL_CLASS:
      return *static_cast<const bool*>(a->re);
    case mxINT8_CLASS:
      return *static_cast<const int8_t*>(a->re);
    case mxUINT8_CLASS:
      return *static_cast<const uint8_t*>(a->re);
    case mxINT16_CLASS:
      return *static_cast<const int16_t*>(a->re);
    case mxUINT16_CLASS:
      return *static_cast<const uint16_t*>(a->re);
    case mxINT32_CLASS:
      return *static_cast<const int32_t*>(a->re);
    case mxUINT32_CLASS:
      return *static_cast<const uint32_t*>(a->re);
    case mxINT64_CLASS:
      return static_cast<double>(*static_cast<const int64_t*>(a->re));
    default:
      return static_cast<double>(*static_cast<const uint64_t*>(a->re));
  }
}

mxArray_tag* createDense(int64_t m, int64_t n, int classId, bool complex) {
  const mxClassID cls = static_cast<mxClassID>(classId);
  const size_t size = classSize(cls);
  if (size == 0) return nullptr;
  Call& call = Call::current();
  mxArray_tag* a = call.newArray();
  a->cls = cls;
  a->complex = complex;
  a->m = m;
  a->n = n;
  // Sizes as Octave's MEX form works them out, so a failure reports the same byte count.
  const size_t bytes = static_cast<size_t>(m * n) * size;
  a->re = call.allocate(bytes, true);
  if (complex) a->im = call.allocate(bytes, true);
  return a;
}

mxArray_tag* createSparse(int64_t m, int64_t n, int64_t nzmax, bool complex) {
  Call& call = Call::current();
  mxArray_tag* a = call.newArray();
  a->sparse = true;
  a->complex = complex;
  a->m = m;
  a->n = n;
  a->nzmax = nzmax > 0 ? nzmax : 1;  // room for one entry at least, as Octave gives
  const size_t cap = static_cast<size_t>(a->nzmax);
  // In the order, and zeroed, as Octave's MEX form creates them.
  a->ir = static_cast<octave_idx_type*>(call.allocate(cap * sizeof(octave_idx_type), true));
  a->jc = static_cast<octave_idx_type*>(
      call.allocate(static_cast<size_t>(n + 1) * sizeof(octave_idx_type), true));
  a->re = call.allocate(cap * sizeof(double), true);
  if (complex) a->im = call.allocate(cap * sizeof(double), true);
  return a;
}

void* resize(void* block, size_t bytes) { return Call::current().resize(block, bytes); }

// Not zeroed, as in the MEX form; freed at the end of the call unless mxFree frees it first.
void* temporary(size_t bytes) { return Call::current().allocate(bytes, false); }

// As Octave's MEX form does, storage the host did not give is left alone.
void release(void* block) {
  Call& call = Call::current();
  if (block && call.sizeOf(block) >= 0) call.release(block);
}

void setData(mxArray_tag* a, void* block) {
  Call& call = Call::current();
  if (a->isInput) error("%s: mxSetData on an input array", call.name());
  if (block && call.sizeOf(block) < 0)
    error("%s: mxSetData with storage the host did not give", call.name());
  a->re = block;
}

void setRows(mxArray_tag* a, int64_t m) {
  if (a->isInput)
    const_cast<mxArray&>(converted(a)).set_m(m);
  else
    a->m = m;
}

// ---- the call and the installer ----------------------------------------------------------

octave_value_list call(const char* name, Gateway gateway, const octave_value_list& args,
                       int nargout) {
  octave_quit();
  std::string failure;
  bool failed = false;
  octave_value_list out;
  {
    Call c(name);
    const int nIn = args.length();
    std::vector<const mxArray_tag*> in(static_cast<size_t>(nIn));
    for (int k = 0; k < nIn; ++k) {
      mxArray_tag* a = c.newArray();
      a->isInput = true;
      a->value = args(k);
      in[static_cast<size_t>(k)] = a;
    }
    // Octave offers max(nargout, 1) output slots.
    std::vector<mxArray_tag*> slots(static_cast<size_t>(std::max(nargout, 1)), nullptr);
    try {
      gateway(nargout, slots.data(), nIn, nIn ? in.data() : nullptr);
    } catch (const Failure& f) {
      failed = true;
      failure = f.text;
    }
    if (!failed) {
      // Slot 0 filled with no output asked for gives ans; an empty slot an undefined value.
      const int count = nargout > 0 ? nargout : slots[0] ? 1 : 0;
      out.resize(count);
      for (int k = 0; k < count; ++k) {
        mxArray_tag* a = slots[static_cast<size_t>(k)];
        if (!a) continue;
        if (a->isInput)
          out(k) = a->converted ? a->converted->as_octave_value() : a->value;
        else {
          if (a->result.is_undefined()) a->result = valueOf(c, *a);
          out(k) = a->result;
        }
      }
    }
  }  // frees every array and block that Octave did not take
  if (failed) {
    // The text as Octave's mexErrMsgTxt reports it.
    if (failure.empty()) error(" ");
    if (failure.back() == '\n')
      error("%s: %s\n", name, failure.substr(0, failure.size() - 1).c_str());
    error("%s: %s", name, failure.c_str());
  }
  return out;
}

octave_function* install(const octave::dynamic_library& library, bool relative, const char* name,
                         Function function) {
  octave::check_version(OCTAVE_API_VERSION, name);
  // The help of NAME.m in the module's folder, read as Octave reads it for NAME.mex.
  std::string doc;
  const std::string file = library.file_name();
  const std::string::size_type dot = file.rfind('.');
  if (dot != std::string::npos) {
    octave::interpreter* interp = octave::interpreter::the_interpreter();
    octave_value help = octave::parse_fcn_file(*interp, file.substr(0, dot) + ".m", name, "", "",
                                               "", false, false, false, false);
    if (help.is_defined())
      if (octave_function* f = help.function_value()) doc = f->doc_string();
  }
  octave_dld_function* f = octave_dld_function::create(function, library, name, doc);
  if (relative) f->mark_relative();
  return f;
}

}  // namespace native
