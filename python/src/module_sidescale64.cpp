// sidescale for scipy's int64 index arrays.
#define HOSTLAYER_INDEX_INT64
#include "module_sidescale.inc"
