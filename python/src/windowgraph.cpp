// pixelgraph._core.WindowGraph: the normalised pixel graph of an edge map as an operator
// (kernels/windowgraph.h), for the eigen stage of pixelgraph.segment. The weights are weighed,
// their degrees summed and the product applied by several threads at once, each on its own range
// of columns or pixels, with the interpreter's lock released.
#include "windowgraph.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

// Runs part(first, end) over [0, count) cut into `threads` ranges, the first on this thread; work
// of fewer than `least` units stays on this thread (a thread costs tens of microseconds to start).
void inRanges(int64_t count, int threads, const std::function<void(int64_t, int64_t)>& part,
              int64_t least = 0) {
  // The count of ranges is one when count is below least, and otherwise threads clamped to [1,
  // count]. Range i is [count*i/t, count*(i+1)/t), so the ranges are contiguous and cover [0,
  // count) exactly. For example, count 10 on 4 threads gives [0,2), [2,5), [5,7), [7,10). A count
  // of 0 still calls part(0, 0) once on this thread.
  const int64_t t = count < least ? 1 : std::max<int64_t>(1, std::min<int64_t>(threads, count));
  std::vector<std::thread> others;
  // The other threads start before this thread runs its own range, so all ranges overlap in time;
  // each std::thread keeps its own copy of part.
  for (int64_t i = 1; i < t; ++i) others.emplace_back(part, count * i / t, count * (i + 1) / t);
  part(0, count / t);
  // Joining before returning matters: callers pass lambdas that capture their locals by reference,
  // and those locals must outlive every range.
  for (std::thread& o : others) o.join();
}

// The constructor weighs W and sums degrees and factors; normalise rewrites the weights buffer in
// place into A, once; apply calls normalise before its product. So the weights property shows W
// until the first normalise or apply, and A afterwards.
class WindowGraph {
 public:
  // edges: the map's P doubles, column by column (pixel p at row p % rows, column p / rows).
  WindowGraph(const py::array_t<double, py::array::c_style | py::array::forcecast>& edges,
              int32_t rows, int32_t cols, int32_t rowRadius, int32_t colRadius, double sigma,
              bool single, int threads)
      : grid_{rows, cols, rowRadius, colRadius}, single_(single), threads_(std::max(1, threads)) {
    // The edge map must hold exactly one double per pixel. A grid of more than 2^31 - 1 pixels is
    // refused, as are radii below 1.
    if (rows < 1 || cols < 1 || rowRadius < 1 || colRadius < 1 ||
        grid_.pixels() > std::numeric_limits<int32_t>::max() || edges.size() != grid_.pixels())
      throw std::invalid_argument("pixelgraph._core.WindowGraph: grid out of range");
    if (rowRadius > kWindowgraphMaxRowRadius)
      throw std::invalid_argument("pixelgraph._core.WindowGraph: row radius above 21");
    // A zero from windowgraphWorkBytes is the kernel's sign that a column has too many pairs, so
    // it is refused here rather than weighed.
    const size_t workBytes = windowgraphWorkBytes(grid_);
    if (workBytes == 0)
      throw std::invalid_argument("pixelgraph._core.WindowGraph: too many pairs in a column");
    // The weights hold h entries per pixel, in float when single and in double otherwise; degrees
    // and factors are always double.
    const int64_t pixels = grid_.pixels(), h = windowgraphOffsets(grid_);
    weights_ = single ? py::array(py::array_t<float>({pixels, h}))
                      : py::array(py::array_t<double>({pixels, h}));
    degrees_ = py::array_t<double>(pixels);
    factors_ = py::array_t<double>(pixels);
    const double* e = edges.data();
    void* w = weights_.mutable_data();
    double* d = degrees_.mutable_data();
    double* f = factors_.mutable_data();
    // Every Python array is created while the lock is held; after the release below only raw
    // pointers and these local copies are touched.
    const WindowGrid g = grid_;
    py::gil_scoped_release unlocked;
    // Weighing is split by columns, so each thread writes the weights of its own columns only.
    inRanges(cols, threads_, [&](int64_t first, int64_t end) {
      // The buffer holds workBytes/8 + 1 doubles, enough for workBytes rounded up (20 bytes gives
      // 3 doubles, 24 bytes). Each thread has its own buffer, so the ranges share no scratch.
      std::vector<double> work(workBytes / sizeof(double) + 1);
      if (single)
        windowgraphWeigh<float>(g, e, sigma, static_cast<int32_t>(first), static_cast<int32_t>(end),
                                static_cast<float*>(w), work.data());
      else
        windowgraphWeigh<double>(g, e, sigma, static_cast<int32_t>(first),
                                 static_cast<int32_t>(end), static_cast<double*>(w), work.data());
    });
    // Degrees start only once every column has been weighed, because the first inRanges joins all
    // its threads before returning. They are split by pixel, each range writing its own degrees
    // and factors.
    inRanges(pixels, threads_, [&](int64_t first, int64_t end) {
      if (single)
        windowgraphDegrees<float>(g, static_cast<const float*>(w), first, end, d, f);
      else
        windowgraphDegrees<double>(g, static_cast<const double*>(w), first, end, d, f);
    });
  }

  // The weights W become the normalised matrix's (A), once.
  void normalise() {
    // A second pass would scale the already normalised weights again, so the flag makes repeated
    // calls do nothing.
    if (normalised_) return;
    void* w = weights_.mutable_data();
    const double* f = factors_.data();
    const WindowGrid g = grid_;
    const bool single = single_;
    py::gil_scoped_release unlocked;
    inRanges(g.pixels(), threads_, [&](int64_t first, int64_t end) {
      if (single)
        windowgraphNormalise<float>(g, f, first, end, static_cast<float*>(w));
      else
        windowgraphNormalise<double>(g, f, first, end, static_cast<double*>(w));
    });
    // The flag is set only after every range has been joined, so a thrown error in between leaves
    // it unset.
    normalised_ = true;
  }

  // Y = A X for X of P rows (one per pixel) and any number of columns, C-contiguous.
  py::array_t<double> apply(
      const py::array_t<double, py::array::c_style | py::array::forcecast>& x) {
    // Calling normalise here means apply always multiplies by A, even if the caller never called
    // normalise.
    normalise();
    const int64_t pixels = grid_.pixels();
    if (x.ndim() < 1 || x.ndim() > 2 || x.shape(0) != pixels)
      throw std::invalid_argument("pixelgraph._core.WindowGraph.apply: x should have P rows");
    // A 1-D x counts as one column, and y takes x's own shape, so a vector in gives a vector out.
    const int64_t v = x.ndim() == 2 ? x.shape(1) : 1;
    if (v > std::numeric_limits<int32_t>::max())
      throw std::invalid_argument("pixelgraph._core.WindowGraph.apply: too many columns");
    std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
    py::array_t<double> y(shape);
    const double* xs = x.data();
    double* ys = y.mutable_data();
    const void* w = weights_.data();
    const double* f = factors_.data();
    const WindowGrid g = grid_;
    const bool single = single_;
    const int32_t vectors = static_cast<int32_t>(v);
    // This return comes before the lock is released, and it also avoids dividing by zero in the
    // threshold passed to inRanges below.
    if (v == 0) return y;
    py::gil_scoped_release unlocked;
    const bool wide = wide_;
    // At least 2^18 / v pixels are needed before other threads start: one column keeps up to
    // 262144 pixels on this thread, and 4 columns keep up to 65536.
    inRanges(
        pixels, threads_,
        [&](int64_t first, int64_t end) {
          if (single)
            windowgraphApplyForm<float>(wide, g, static_cast<const float*>(w), f, vectors, xs,
                                        first, end, ys);
          else
            windowgraphApplyForm<double>(wide, g, static_cast<const double*>(w), f, vectors, xs,
                                         first, end, ys);
        },
        (1 << 18) / v);
    return y;
  }

  // These return the arrays held by the object, not new ones, so the weights seen before and after
  // normalise are the same buffer with different contents.
  py::array weights() const { return weights_; }
  py::array degrees() const { return degrees_; }
  py::array factors() const { return factors_; }
  bool normalised() const { return normalised_; }
  // The total counts the three arrays only; the edge map and the inputs of apply are not included.
  int64_t bytes() const {
    return static_cast<int64_t>(weights_.nbytes() + degrees_.nbytes() + factors_.nbytes());
  }

 private:
  WindowGrid grid_;
  bool single_;
  int threads_;
  bool normalised_ = false;
  // The answer is read once at construction and reused by every apply.
  bool wide_ = windowgraphWideAvailable();  // asked once: the CPU's answer costs microseconds
  py::array weights_;
  py::array_t<double> degrees_, factors_;
};

using Block = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Callers pass rows -1 when the first block is not 2-D, and the ndim test rejects such a block
// before its rows are compared. More than 4096 columns are refused, which keeps ca*cb within
// int32.
int32_t columnsOf(const Block& a, int64_t rows) {
  if (a.ndim() != 2 || a.shape(0) != rows || a.shape(1) > 4096)
    throw std::invalid_argument("pixelgraph._core: unexpected block");
  return static_cast<int32_t>(a.shape(1));
}

// A^T B for blocks of the same rows, over `threads` ranges of rows added in their order.
py::array_t<double> blockInner(const Block& a, const Block& b, int threads) {
  // Both blocks must have a's row count, so b is checked against the rows read from a.
  const int64_t rows = a.ndim() == 2 ? a.shape(0) : -1;
  const int32_t ca = columnsOf(a, rows), cb = columnsOf(b, rows);
  py::array_t<double> out({int64_t(ca), int64_t(cb)});
  const double *as = a.data(), *bs = b.data();
  double* o = out.mutable_data();
  const int64_t cells = int64_t(ca) * cb;
  // One thread is used below 2^20 multiply-adds. For example, 1000 rows with 32 by 32 cells give
  // 1,024,000, which stays on one thread.
  const int t = rows * cells < (1 << 20) ? 1 : std::max(1, threads);
  // Each range sums into its own zeroed cells-sized slice. The slices are then added in range
  // order, so the result does not depend on which thread finishes first.
  std::vector<double> parts(static_cast<size_t>(cells * t), 0.0);
  {
    py::gil_scoped_release unlocked;
    std::vector<std::thread> others;
    for (int i = 1; i < t; ++i)
      others.emplace_back(windowgraphBlockInner, as, ca, bs, cb, rows * i / t, rows * (i + 1) / t,
                          parts.data() + cells * i);
    // This thread takes the first range, [0, rows/t), matching inRanges' cut.
    windowgraphBlockInner(as, ca, bs, cb, 0, rows / t, parts.data());
    for (std::thread& th : others) th.join();
    // The slices are added while the lock is still released; the release ends at the closing
    // brace, before out is returned.
    for (int64_t e = 0; e < cells; ++e) {
      double sum = parts[static_cast<size_t>(e)];
      for (int i = 1; i < t; ++i) sum += parts[static_cast<size_t>(cells * i + e)];
      o[e] = sum;
    }
  }
  return out;
}

// A C for a block A and a small matrix C.
py::array_t<double> blockTimes(const Block& a, const Block& c, int threads) {
  // c must have as many rows as a has columns, so c is checked against ca.
  const int64_t rows = a.ndim() == 2 ? a.shape(0) : -1;
  const int32_t ca = columnsOf(a, rows), cb = columnsOf(c, ca);
  py::array_t<double> y({rows, int64_t(cb)});
  const double *as = a.data(), *cs = c.data();
  double* ys = y.mutable_data();
  py::gil_scoped_release unlocked;
  // At least 2^20 / (ca*cb) rows are needed before threads start; max(1, ...) keeps a block of
  // zero columns from dividing by zero.
  inRanges(
      rows, threads,
      [&](int64_t first, int64_t end) { windowgraphBlockTimes(as, ca, cs, cb, first, end, ys); },
      (1 << 20) / std::max(1, ca * cb));
  return y;
}

}  // namespace

void registerWindowgraph(py::module_& m) {
  m.def("block_inner", &blockInner, py::arg("a"), py::arg("b"), py::arg("threads"));
  m.def("block_times", &blockTimes, py::arg("a"), py::arg("c"), py::arg("threads"));
  py::class_<WindowGraph>(m, "WindowGraph")
      .def(py::init<const py::array_t<double, py::array::c_style | py::array::forcecast>&, int32_t,
                    int32_t, int32_t, int32_t, double, bool, int>(),
           py::arg("edges"), py::arg("rows"), py::arg("cols"), py::arg("row_radius"),
           py::arg("col_radius"), py::arg("sigma"), py::arg("single"), py::arg("threads"))
      .def("normalise", &WindowGraph::normalise)
      .def("apply", &WindowGraph::apply)
      .def_property_readonly("weights", &WindowGraph::weights)
      .def_property_readonly("degrees", &WindowGraph::degrees)
      .def_property_readonly("factors", &WindowGraph::factors)
      .def_property_readonly("normalised", &WindowGraph::normalised)
      .def_property_readonly("nbytes", &WindowGraph::bytes);
  // The limit that the constructor enforces on the row radius is exported so that Python can check
  // it first.
  m.attr("WINDOWGRAPH_MAX_ROW_RADIUS") = kWindowgraphMaxRowRadius;
}
