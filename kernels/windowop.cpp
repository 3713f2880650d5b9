#include "windowop.h"

bool windowopGridFits(int64_t rows, int64_t cols) {
  const int64_t most = 2147483647;
  return rows >= 1 && cols >= 1 && rows <= most && cols <= most && rows * cols <= most;
}
