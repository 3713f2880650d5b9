// windowop is not fuzzed yet: its fuzz build needs the kernels it links (kernels/windowgraph.cpp,
// kernels/windowgraph_block.cpp, pathpeak's and symscale's), which the fuzz targets do not link.
