// Helpers shared by the gateway tests.
#ifndef TESTS_TESTUTIL_H
#define TESTS_TESTUTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "compare.h"
#include "hostlayer.h"
#include "reference.h"

// The host layer's array makers and readers, by their short names in every test.
using hostlayer::imagOf;
using hostlayer::irOf;
using hostlayer::jcOf;
using hostlayer::makeColumn;
using hostlayer::makeDouble;
using hostlayer::makeRow;
using hostlayer::makeScalar;
using hostlayer::makeSparse;
using hostlayer::makeTyped;
using hostlayer::makeUint32Column;
using hostlayer::realOf;
using hostlayer::uint32Of;

inline const double kNaN = std::nan("");
inline const double kInf = std::numeric_limits<double>::infinity();

// Each test starts and ends with an empty host.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { hostlayer::reset(); }
  void TearDown() override { hostlayer::reset(); }
};

// For a module that takes temporary storage: each test also ends with every block given back,
// whatever the outcome of its calls.
class TemporaryStorageTest : public HostTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(hostlayer::liveTemporaries(), 0);
    HostTest::TearDown();
  }
};

inline hostlayer::CallResult callModule(int nOut, const std::vector<const mxArray*>& in) {
  return hostlayer::call(mexFunction, nOut, in);
}

// The call ended with exactly this text.
inline ::testing::AssertionResult failsWith(const hostlayer::CallResult& r,
                                            const std::string& text) {
  if (!r.failed) return ::testing::AssertionFailure() << "the call succeeded";
  if (r.error != text)
    return ::testing::AssertionFailure()
           << "error \"" << r.error << "\", expected \"" << text << "\"";
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult succeeds(const hostlayer::CallResult& r) {
  if (r.failed) return ::testing::AssertionFailure() << "error \"" << r.error << "\"";
  return ::testing::AssertionSuccess();
}

// A call that must end with exactly this text, having created `creations` arrays before it.
struct ErrorCase {
  const char* name;
  int nOut;
  std::vector<const mxArray*> in;
  const char* text;
  int creations = 0;
};

// Runs a table of refused calls; the inputs of every case stay alive across the table.
inline void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    hostlayer::clearCounters();
    auto r = callModule(c.nOut, c.in);
    EXPECT_TRUE(failsWith(r, c.text)) << c.name;
    EXPECT_EQ(hostlayer::creationCount(), c.creations) << c.name;
    if (c.creations == 0) {
      EXPECT_EQ(r.out[0], nullptr) << c.name;
    }
  }
}

// Lists of doubles equal under one of the equalities of compare.h, or the first difference.
template <class Equal>
::testing::AssertionResult sameList(const std::vector<double>& got, const std::vector<double>& want,
                                    Equal equal) {
  const std::string d = support::listDifference(got, want, equal);
  if (d.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << d;
}
inline ::testing::AssertionResult sameBitsMemcmp(const std::vector<double>& got,
                                                 const std::vector<double>& want) {
  return sameList(got, want, support::sameBitsMemcmp);
}
inline ::testing::AssertionResult sameValueAndSign(const std::vector<double>& got,
                                                   const std::vector<double>& want) {
  return sameList(got, want, support::sameValueAndSign);
}

inline mxArray* emptyDouble(size_t m = 0, size_t n = 0) { return hostlayer::makeDouble(m, n, {}); }

#endif
