// The built Linux modules, loaded as a host loads them: by file name, resolving only
// mexFunction and mexVersion, several in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostlayer.h"

namespace {

// From the command line: the folder, the form (mexa64, mexglx) and the modules built in it.
std::string moduleDir;
std::string moduleSuffix;
std::vector<std::string> modules;

struct Loaded {
  void* handle = nullptr;
  hostlayer::MexEntry entry = nullptr;
  const char* (*version)() = nullptr;
};

Loaded load(const std::string& name) {
  Loaded l;
  std::string path = moduleDir + "/" + name + "." + moduleSuffix;
  l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) return l;
  l.entry = reinterpret_cast<hostlayer::MexEntry>(dlsym(l.handle, "mexFunction"));
  l.version = reinterpret_cast<const char* (*)()>(dlsym(l.handle, "mexVersion"));
  return l;
}

}  // namespace

TEST(LoadedModules, EachAnswersItsVersionAndHidesItsKernel) {
  ASSERT_FALSE(modules.empty());
  for (const std::string& name : modules) {
    Loaded l = load(name);
    ASSERT_NE(l.handle, nullptr) << dlerror();
    ASSERT_NE(l.entry, nullptr) << name;
    ASSERT_NE(l.version, nullptr) << name;
    EXPECT_STREQ(l.version(), "MATLAB R14 native") << name;
    EXPECT_EQ(l.version(), l.version()) << name;
    std::string kernel = name + "Kernel";
    EXPECT_EQ(dlsym(l.handle, kernel.c_str()), nullptr) << name;
  }
}

TEST(LoadedModules, BoxreachRunsThroughTheHostLibraries) {
  Loaded l = load("boxreach");
  ASSERT_NE(l.entry, nullptr) << dlerror();
  hostlayer::reset();
  auto r = hostlayer::call(l.entry, 2, {hostlayer::makeScalar(1), hostlayer::makeRow({3, 2})});
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(hostlayer::uint32Of(r.out[1]), (std::vector<uint32_t>{0, 4, 10, 14, 18, 24, 28}));
  auto bad = hostlayer::call(l.entry, 3, {hostlayer::makeScalar(1), hostlayer::makeRow({3, 2})});
  EXPECT_EQ(bad.error, "Too many output arguments.");
  hostlayer::reset();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DIR FORM MODULE...\n", argv[0]);
    return 2;
  }
  moduleDir = argv[1];
  moduleSuffix = argv[2];
  modules.assign(argv + 3, argv + argc);
  return RUN_ALL_TESTS();
}
