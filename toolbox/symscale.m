%SYMSCALE  Scale a symmetric sparse matrix on both sides by one vector.
%   A = SYMSCALE(W, s)
%   [A, d] = SYMSCALE(W, s)
%   [A, d] = SYMSCALE(W)
%
%   A = diag(s) * W * diag(s) for an n-by-n sparse W, computed on the
%   pattern of W as A(i,j) = (s(i) * s(j)) * W(i,j): the product of the two
%   factors first, so that A(i,j) and A(j,i) are equal bit for bit whenever
%   W(i,j) and W(j,i) are, and A is symmetric whenever W is. A keeps the
%   pattern of W; an entry scaled to zero stays stored.
%
%   d = W * ones(n, 1), the degrees (row sums) of W, comes from the same
%   pass: each is summed in column order from 0, so d equals
%   full(W * ones(n, 1)) and full(sum(W, 2)) bit for bit.
%
%   Without s, SYMSCALE normalises: s = 1 ./ sqrt(d), so A is
%   D^(-1/2) * W * D^(-1/2) with D = diag(d). A degree of 0 (a row with no
%   weight, such as a pixel outside a mask) gets the factor 0: its row and
%   column of A are 0, and d shows it. A degree that is negative, NaN or
%   infinite has no such factor and is refused.
%
%   Inputs
%     W  Real sparse double matrix, n-by-n. It is not checked for symmetry.
%     s  Real full double array of n elements, any shape.
%
%   Outputs
%     A  Real sparse n-by-n double with the pattern of W and room for
%        exactly its entries.
%     d  n-by-1 double, the degrees of W.
%
%   Errors, in the order they are checked (Octave puts "symscale: " first)
%     "One or two input arguments required"  no inputs, or more than two.
%     "Too many output arguments."  more than two outputs.
%     "W should be a sparse matrix"  W is full.
%     "W should be a real double matrix"  W is logical or complex.
%     "W should be square"  W is not n-by-n.
%     "s should be a full real double array"  s is sparse, complex or not
%        double.
%     "s should have one element per column of W"  numel(s) differs from
%        n.
%     "W has too many columns"  more than 2^31-1 columns.
%     "W is not a valid sparse matrix"  the column starts or row indices of
%        W break the sparse layout.
%     "every degree should be finite and nonnegative"  without s, a degree
%        is negative, NaN or infinite.
%     "Not enough memory for temporary storage"  without s, the host has no
%        memory for the factors or the degrees.
%     "Not enough memory for the output matrix"  the host has no memory for
%        A or d.
%
%   Example
%     W = sparse([0 1 0; 1 3 0; 0 0 16]);
%     [A, d] = symscale(W);
%     d'   % is [1 4 16]
%     full(A)   % is [0 0.5 0; 0.5 0.75 0; 0 0 1]
%     full(symscale(W, [2 1 1]))   % is [0 2 0; 2 3 0; 0 0 16]
%
%   See also PACKSYM, SIDESCALE, PIXELAFFINITY, PIXELSEGMENT.

%!test
%! ## The normalisation against Octave's own products and sums.
%! W = sprand (40, 40, 0.2); W = W + W';
%! [A, d] = symscale (W);
%! assert (d, full (W * ones (40, 1)));
%! assert (d, full (sum (W, 2)));
%! s = 1 ./ sqrt (d); s(d == 0) = 0;
%! [i, j, w] = find (W);
%! assert (nonzeros (A), (s(i) .* s(j)) .* w);
%! assert (issymmetric (A));

%!test
%! ## A given factor vector, and the degrees of W from the same call.
%! W = sparse ([2 1; 1 0]);
%! [A, d] = symscale (W, [3; 0.5]);
%! assert (full (A), [18 1.5; 1.5 0]);
%! assert (d, [3; 1]);

%!test
%! ## A row without weight: factor 0, its stored entry (a zero) kept.
%! W = packcols (uint32 ([0 1 0 1 2]), uint32 ([0 2 4 5]), [2 2 2 2 0], 3);
%! [A, d] = symscale (W);
%! assert (d, [4; 4; 0]);
%! assert (full (A), [0.5 0.5 0; 0.5 0.5 0; 0 0 0]);
%! assert (nnz (A), 5);

%!error <One or two input arguments required> symscale ()
%!error <W should be a sparse matrix> symscale (eye (2))
%!error <W should be square> symscale (sparse (ones (2, 3)))
%!error <s should have one element per column of W> symscale (speye (3), [1 2])
%!error <every degree should be finite and nonnegative> symscale (sparse ([0 -1; -1 0]))

%!demo
%! ## The normalised matrix of a small pixel graph, ready for eigs.
%! img = magic (8) / 64;
%! [pairIndex, pairStart] = boxreach (2, size (img));
%! w = pathpeak (img, img, pairIndex, pairStart);
%! W = packsym (pairIndex, pairStart, exp (-w / 0.1));
%! [A, d] = symscale (W);
%! printf ("degrees %.2f to %.2f; largest eigenvalues %s\n", min (d), max (d), ...
%!         mat2str (eigs (A, 3, "la")', 4));
