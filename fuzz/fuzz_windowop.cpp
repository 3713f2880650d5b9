// windowop is not fuzzed yet: it links the kernels kernels/uses.txt names for it (the window
// graph's, pathpeak's and symscale's), and the fuzz build leaves such modules out.
