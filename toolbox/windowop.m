%WINDOWOP  The normalised pixel graph as an operator, and block steps over it.
%   [weights, factors, degrees] = WINDOWOP(edges, radius, sigma)
%   Y = WINDOWOP(weights, factors, radius, X)
%   G = WINDOWOP(A, B)
%   Y = WINDOWOP(T, B)
%
%   The graph of PIXELAFFINITY on an edge map, normalised as SYMSCALE does
%   (A = D^(-1/2) W D^(-1/2)), without index lists: it joins every pixel
%   with those within the window of the radius, clipped at the border, so
%   one weight per pixel and forward window offset holds it, and A is
%   applied to a block of vectors in one pass over the weights.
%   PIXELSEGMENT's eigen stage runs on it. The module keeps nothing: the
%   weights a call returns are passed to the calls that apply them.
%
%   With three inputs it weighs: weights(o, p) is the entry of A for pixel
%   p (numbered column by column) and its forward offset o (first the rows
%   below p in its column, then for each column to the right the rows
%   -radius(1) to radius(1)), 0 where that pixel lies outside the image;
%   W's entries are those PIXELAFFINITY(img, radius, sigma, 'Edges', edges)
%   stores, bit for bit, and are held in single precision once normalised.
%   factors = 1 ./ sqrt(degrees), degrees D summed from the single weights.
%
%   With four inputs it applies: Y = (A * X')' for X of one vector a row
%   and one pixel a column.
%
%   With two inputs it takes the dense steps of a block method on such
%   blocks: G = A * B' when A and B have as many columns, otherwise
%   Y = T * B (T as many columns as B has rows).
%
%   Inputs
%     edges    M-by-N real full double edge map.
%     radius   Window radius: a positive integer or [rowRadius colRadius],
%              the row radius at most 21.
%     sigma    Positive finite double scalar, the scale of the affinities.
%     weights  The single array a weighing returned.
%     factors  The M-by-N array of that weighing.
%     X        Real full double K-by-M*N array.
%     A, B, T  Real full double arrays.
%
%   Outputs
%     weights  H-by-M*N single, H = rowRadius + colRadius*(2*rowRadius+1).
%     factors  M-by-N double, D^(-1/2).
%     degrees  M-by-N double, D.
%     Y, G     Double arrays.
%
%   Errors, in the order they are checked (Octave puts "windowop: " first)
%     "Two, three or four input arguments required"  another number.
%     "Too many output arguments."  more than three outputs when weighing,
%        more than one otherwise.
%     "edges should be a real full double M-by-N array"  edges is sparse,
%        complex or not double.
%     "radius should be a positive integer or two of them"  radius is not
%        one or two positive whole doubles.
%     "a row radius above 21 is not weighed here (use pixelaffinity)"
%     "sigma should be a positive finite double scalar"
%     "the grid has more than 2^31 - 1 pixels or pairs a column"  edges
%        is empty or too large.
%     "weights should be the single H-by-P array that weighing returned"
%        weights is not single or has another size than factors and radius
%        give.
%     "factors should be the M-by-N double array that weighing returned"
%        factors is not real full double, or empty.
%     "X should be a real full double array of M*N columns"
%     "A and B should be real full double arrays"
%     "A * B' needs as many columns in B as in A, A * B as many rows"
%     "Not enough memory for the output matrix"  the host has no memory for
%        an output.
%     "Not enough memory for temporary storage"  weighing, the host has no
%        memory for its work storage.
%
%   Example
%     e = zeros(4, 5); e(:, 3) = 1;
%     [w, f, d] = windowop(e, 1, 0.5);
%     W = pixelaffinity(zeros(4, 5), 1, 0.5, 'Edges', e);
%     max(abs(d(:) - full(sum(W, 2)))) < 1e-6   % is 1
%     A = symscale(W); x = (1:20) / 20;
%     norm(windowop(w, f, 1, x) - (A * x')') < 1e-6   % is 1
%     windowop([1 2; 3 4], [1 0; 0 1])   % is [1 2; 3 4]
%
%   See also PIXELSEGMENT, PIXELAFFINITY, SYMSCALE.

%!test
%! ## The operator against symscale (pixelaffinity (...)), two radii, a block of vectors.
%! e = rand (13, 17);
%! for r = {2, [3 1]}
%!   [w, f, d] = windowop (e, r{1}, 0.1);
%!   [A, dd] = symscale (pixelaffinity (zeros (13, 17), r{1}, 0.1, "Edges", e));
%!   assert (class (w), "single");
%!   assert (size (f), [13 17]);
%!   assert (d(:), dd, 1e-5);
%!   X = randn (3, 221);
%!   assert (windowop (w, f, r{1}, X), (A * X')', 1e-5);
%! endfor

%!test
%! ## The dense steps.
%! A = randn (5, 300); B = randn (7, 300); T = randn (4, 5);
%! assert (windowop (A, B), A * B', 1e-10);
%! assert (windowop (T, A), T * A, 1e-10);

%!error <Two, three or four input arguments required> windowop (1)
%!error <row radius above 21> windowop (rand (30), [22 1], 0.1)
%!error <weights should be the single> windowop (rand (3, 4), ones (2), 1, ones (1, 4))

%!demo
%! ## The three leading eigenvalues of the normalised graph of a small scene, by eigs on the
%! ## operator.
%! img = zeros (40); img(10:30, 12:28) = 1;
%! edges = abs (conv2 (img, [1 0 -1], "same")) + abs (conv2 (img, [1; 0; -1], "same"));
%! [w, f] = windowop (edges / max (edges(:)), 3, 0.1);
%! lambda = eigs (@(x) windowop (w, f, 3, x')', 1600, 3, "la", struct ("issym", true));
%! printf ("eigenvalues %s\n", mat2str (lambda', 4));
