// The built Linux modules, loaded as a host loads them: by file name, resolving only
// mexFunction and mexVersion, several in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostlayer.h"

namespace {

std::string moduleDir;
// Both are set from the command line in main.
std::string moduleSuffix = "mexa64";  // mexglx for the 32-bit x86 build

// Fields stay null when the library or a symbol is not found.
struct Loaded {
  void* handle = nullptr;
  hostlayer::MexEntry entry = nullptr;
  const char* (*version)() = nullptr;
};

Loaded load(const std::string& name) {
  Loaded l;
  std::string path = moduleDir + "/" + name + "." + moduleSuffix;
  // RTLD_NOW resolves every import at load, so a module needing a symbol the process lacks fails
  // here; RTLD_LOCAL keeps each module's symbols private, so several modules exporting mexFunction
  // can share the process.
  l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) return l;
  l.entry = reinterpret_cast<hostlayer::MexEntry>(dlsym(l.handle, "mexFunction"));
  l.version = reinterpret_cast<const char* (*)()>(dlsym(l.handle, "mexVersion"));
  return l;
}

const char* const kModules[] = {"boxreach", "pathpeak", "packcols", "sidescale",
                                "groupsum", "packsym",  "symscale"};

}  // namespace

TEST(LoadedModules, EachAnswersItsVersionAndHidesItsKernel) {
  int found = 0;
  for (const char* name : kModules) {
    Loaded l = load(name);
    if (!l.handle) continue;  // not built yet
    ++found;
    ASSERT_NE(l.entry, nullptr) << name;
    ASSERT_NE(l.version, nullptr) << name;
    EXPECT_STREQ(l.version(), "MATLAB R14 native") << name;
    EXPECT_EQ(l.version(), l.version()) << name;
    std::string kernel = std::string(name) + "Kernel";
    // Only the kernel named after the module is probed here, and it must not resolve.
    EXPECT_EQ(dlsym(l.handle, kernel.c_str()), nullptr) << name;
  }
  // At least one module must be present, or the loop checked nothing.
  EXPECT_GT(found, 0);
}

TEST(LoadedModules, BoxreachRunsThroughTheHostLibraries) {
  Loaded l = load("boxreach");
  ASSERT_NE(l.entry, nullptr) << dlerror();
  // No fixture here, so the layer is reset around the calls by hand.
  hostlayer::reset();
  auto r = hostlayer::call(l.entry, 2, {hostlayer::makeScalar(1), hostlayer::makeRow({3, 2})});
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(hostlayer::uint32Of(r.out[1]), (std::vector<uint32_t>{0, 4, 10, 14, 18, 24, 28}));
  // Asking for 3 outputs fails with the module's own text.
  auto bad = hostlayer::call(l.entry, 3, {hostlayer::makeScalar(1), hostlayer::makeRow({3, 2})});
  EXPECT_EQ(bad.error, "Too many output arguments.");
  hostlayer::reset();
}

TEST(LoadedModules, PacksymTakesAndGivesBackTemporaryStorageThroughTheHost) {
  Loaded l = load("packsym");
  if (!l.handle) GTEST_SKIP() << "packsym is not built in this form";
  ASSERT_NE(l.entry, nullptr);
  hostlayer::reset();
  const std::vector<uint32_t> rows = {0, 2, 1, 2}, starts = {0, 2, 2, 4};
  auto r = hostlayer::call(
      l.entry, 1,
      {hostlayer::makeTyped(mxUINT32_CLASS, 4, 1, rows),
       hostlayer::makeTyped(mxUINT32_CLASS, 4, 1, starts), hostlayer::makeRow({0.5, 1.5, 2, 3})});
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(hostlayer::realOf(r.out[0]), (std::vector<double>{0.5, 0.75, 1, 0.75, 1, 3}));
  // The counters, the transposed pattern and its values, then the result.
  EXPECT_EQ(hostlayer::creationCount(), 4);
  // Every temporary block the module took was freed or handed to an array.
  EXPECT_EQ(hostlayer::liveTemporaries(), 0);
  hostlayer::reset();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // argv[1] is the module directory, by default the current one; argv[2] replaces the suffix.
  moduleDir = argc > 1 ? argv[1] : ".";
  if (argc > 2) moduleSuffix = argv[2];
  return RUN_ALL_TESTS();
}
