%PACKSYM  Symmetric sparse matrix (W + W')/2 from a pair pattern and weights.
%   S = PACKSYM(rowIndex, colStart, values)
%
%   The lists describe the P-by-P matrix W, P = numel(colStart) - 1, whose
%   column j (0-based) holds values(e+1) in row rowIndex(e+1) for every e
%   from colStart(j+1) to colStart(j+2)-1, as PACKCOLS(rowIndex, colStart,
%   values, P) would build it. S is (W + W')/2, computed without building W:
%   S(i,j) is (W(i,j) + W(j,i)) / 2, the sum rounded to double before it is
%   halved and an absent entry taken as 0, so every value equals that of
%   (W + W') / 2 in Octave bit for bit, and S is symmetric bit for bit.
%
%   S is stored on the union of the pattern and its transpose, every entry
%   of it kept: where the sum is 0 (W(i,j) = -W(j,i), a stored zero, or an
%   underflow), S holds a stored 0 that (W + W') / 2 would drop, so that
%   S == (W + W') / 2 holds while a symmetric pattern (such as BOXREACH
%   makes without masks) is kept exactly, nnz(S) = numel(rowIndex). Time and
%   temporary storage grow with the number of pairs: a symmetric pattern
%   needs only P + 1 counters; any other pattern is transposed by counting
%   into 12 bytes per pair.
%
%   Inputs
%     rowIndex  uint32 (or int32), any shape: 0-based row of each entry,
%               below P and strictly ascending within each column.
%     colStart  uint32 (or int32), any shape, P + 1 elements: starts of the
%               columns in rowIndex; first 0, never decreasing, last
%               numel(rowIndex).
%     values    Real double, any shape, numel(rowIndex) elements.
%
%   Output
%     S  Real sparse P-by-P double, with room for exactly its entries.
%
%   Errors, in the order they are checked (Octave puts "packsym: " first)
%     "Three input arguments required"  not exactly three inputs.
%     "Too many output arguments."  more than one output.
%     "row indices should be a full int32 or uint32 array"  rowIndex of
%        another class, or sparse.
%     "column starts should be a full int32 or uint32 array"  colStart of
%        another class, or sparse.
%     "values should be a full real double array"  values not double,
%        complex or sparse.
%     "column starts should hold at least one entry"  colStart is empty.
%     "index and value dimension mismatch"  numel(values) differs from
%        numel(rowIndex).
%     "the matrix would have more than 2^31 - 1 entries or columns"  too
%        many pairs, columns, or entries of the union.
%     "column starts should begin at 0, never decrease and end at the number of row indices"
%        colStart breaks one of these rules.
%     "row indices should lie between 0 and the number of columns minus 1"
%        a row index is negative or P or more.
%     "row indices should ascend within each column"  a row index repeats
%        or goes down within a column.
%     "Not enough memory for temporary storage"  the host has no memory for
%        the counters or the transposed pattern.
%     "Not enough memory for the output matrix"  the host has no memory for
%        S.
%
%   Example
%     S = packsym(uint32([0 2 1 2]), uint32([0 2 2 4]), [0.5 1.5 2 3]);
%     full(S)   % is [0.5 0 0.75; 0 0 1; 0.75 1 3]
%     nnz(S)   % is 6
%     [pairIndex, pairStart] = boxreach(1, [3 2]);
%     S = packsym(pairIndex, pairStart, double(pairIndex) + 1);
%     nnz(S) == numel(pairIndex)   % is 1
%
%   See also PACKCOLS, SYMSCALE, BOXREACH, PIXELAFFINITY.

%!test
%! ## The example: a pattern that is not symmetric, against Octave's own sum.
%! ri = uint32 ([0 2 1 2]); cs = uint32 ([0 2 2 4]); v = [0.5 1.5 2 3];
%! W = packcols (ri, cs, v, 3);
%! S = packsym (ri, cs, v);
%! assert (S, (W + W') / 2);
%! assert (nnz (S), 6);
%! assert (issymmetric (S));

%!test
%! ## A window pattern keeps its pattern; values equal (W + W') / 2 bit for bit.
%! [pairIndex, pairStart] = boxreach (2, [6 5]);
%! w = rand (numel (pairIndex), 1);
%! S = packsym (pairIndex, pairStart, w);
%! W = packcols (pairIndex, pairStart, w, 30);
%! assert (isequal (spones (S), spones (W)));
%! assert (isequal (S, (W + W') / 2));
%! assert (issymmetric (S));

%!test
%! ## Entries that sum to 0 stay stored (Octave's nnz counts stored entries).
%! S = packsym (uint32 ([1 0]), uint32 ([0 1 2]), [1 -1]);
%! assert (nnz (S), 2);
%! assert (full (S), zeros (2));

%!assert (size (packsym (uint32 ([]), uint32 (0), [])), [0 0])
%!error <Three input arguments required> packsym (uint32 (0), uint32 ([0 1]))
%!error <row indices should ascend> packsym (uint32 ([1 0]), uint32 ([0 2 2]), [1 2])
%!error <row indices should lie between> packsym (uint32 (2), uint32 ([0 1 1]), 1)
%!error <values should be a full real double array> packsym (uint32 (0), uint32 ([0 1]), single (1))

%!demo
%! ## The symmetric part of path-maximum weights over a small grid.
%! img = magic (6);
%! [pairIndex, pairStart] = boxreach (1, size (img));
%! w = pathpeak (img, img, pairIndex, pairStart);
%! S = packsym (pairIndex, pairStart, w);
%! printf ("%d pairs, symmetric: %d\n", nnz (S), issymmetric (S));
