function [labels, V, sigma] = pixelsegment(img, k, varargin)
%PIXELSEGMENT  Spectral segmentation of an image over its pixel graph.
%   labels = PIXELSEGMENT(img, k)
%   labels = PIXELSEGMENT(img, k, name, value, ...)
%   [labels, V, sigma] = PIXELSEGMENT(...)
%
%   Splits the pixels of img into k segments: the affinity matrix W of
%   PIXELAFFINITY, its normalisation A = D^(-1/2) W D^(-1/2) (D the
%   degrees), the k leading eigenvectors of A, and k-means on the rows of
%   D^(-1/2) times them, each normalised to length 1, with centroids updated
%   by GROUPSUM. k-means starts from the first pixel and the pixels farthest
%   from the centroids so far, so runs repeat exactly.
%
%   The eigenvectors come from WINDOWOP, which holds A as one single-
%   precision weight per pixel and window offset and applies it without
%   building W: on the edge map pooled to at most 16384 pixels (each pixel
%   the largest of the 2-by-2 it covers) by Lanczos (EIGS), then on each
%   finer map from the coarser one's vectors, interpolated, by a block
%   method on k + max(2, floor(k/2)) vectors, until the residual of each of
%   the k unit vectors is at most 'Tolerance' (ten times that before the
%   last map); the cost grows about linearly with the pixels. Where WINDOWOP
%   is not built or the row radius exceeds 21, W is built by PIXELAFFINITY,
%   normalised by SYMSCALE and its vectors found by EIGS.
%
%   Inputs
%     img  M-by-N grey or M-by-N-by-C colour image of any numeric or logical
%          class (as PIXELAFFINITY takes it), of finite values unless
%          'Edges' is given: NaN or Inf is refused, with how to replace it.
%     k    Number of segments, a positive integer below M*N.
%   Options
%     'Radius'      Window radius of the graph (default 5).
%     'Sigma'       Scale of the affinities. By default it is chosen from
%                   the image: the largest of 0.5, 0.5/1.4, 0.5/1.4^2, ...
%                   (15 values, down to about 0.0045) whose graph on the
%                   pooled edge map has a clear gap after its k-th
%                   eigenvalue, the (k+1)-th smallest eigenvalue of I - A at
%                   least 5 times the k-th (where none has, the one whose
%                   ratio is largest); 0.04 where WINDOWOP is not used.
%                   'Verbose' reports it, the third output returns it.
%     'Edges'       M-by-N edge map instead of the Sobel map.
%     'Iterations'  Most k-means iterations (default 100).
%     'Tolerance'   Residual of the eigenvectors (default 1e-5); where
%                   WINDOWOP is not used, the tolerance of EIGS (default
%                   1e-6).
%     'MaxMemory'   Bytes the job may take at its peak; by default the
%                   memory available now; Inf skips the check.
%     'Verbose'     true to print each stage with its time and what it
%                   found.
%
%   Outputs
%     labels  M-by-N double, the segment (1 to k) of every pixel.
%     V       M*N-by-k, the leading eigenvectors of A, largest eigenvalue
%             first.
%     sigma   The sigma used.
%
%   The graph takes memory (with WINDOWOP about 4 bytes a pixel and window
%   offset, half the window, and 13 blocks of vectors; without it about 48
%   bytes a pair, a pair for every pixel within the window of every pixel);
%   a job whose estimated peak exceeds the memory available is refused
%   before it starts, with the estimate.
%
%   Example
%     img = zeros(30, 40); img(8:22, 10:25) = 1;
%     labels = pixelsegment(img, 2, 'Radius', 3);
%     numel(unique(labels(8:22, 10:25)))   % is 1
%     labels(15, 17) ~= labels(2, 2)   % is 1
%
%   See also PIXELAFFINITY, WINDOWOP, SYMSCALE, EIGS, GROUPSUM, PIXELGRAPH_DEMO.

  me = 'pixelsegment';
  opts = parse_options(me, struct('Radius', 5, 'Sigma', [], 'Edges', [], 'Iterations', 100, ...
                                  'Tolerance', [], 'MaxMemory', [], 'Verbose', false), ...
                       varargin);
  verbose = logical(opts.Verbose);
  [M, N, C] = check_image(me, img);
  radius = check_radius(me, opts.Radius);
  check_values(me, img, opts.Edges);
  P = M * N;
  if ~isnumeric(k) || ~isscalar(k) || k ~= fix(k) || k < 1 || k >= P
    error('pixelsegment:k', '%s: k should be a positive integer below the number of pixels', me);
  end
  if ~isnumeric(opts.Iterations) || ~isscalar(opts.Iterations) || ~(opts.Iterations >= 1)
    error('pixelsegment:iterations', '%s: Iterations should be a positive number', me);
  end
  % The window operator where it can weigh the graph; else the sparse matrix and eigs.
  window = exist('windowop') == 3 && isnumeric(opts.Radius) && ~isempty(radius) && ...
           radius(1) <= 21;
  % The job's peak. Sparse: the affinities as pixelaffinity makes them, then W (16 bytes a pair)
  % while symscale makes A (16) and the host copies it (16); eigs' vectors per pixel. Window: the
  % single weights (4 bytes a pixel and forward offset) and the block method's 13 blocks.
  pairs = window_pairs(M, N, radius);
  if window
    offsets = radius(1) + radius(end) * (2 * radius(1) + 1);
    estimate = P * (4 * offsets + 24 * C + 64 + 8 * 13 * (k + max(2, floor(k / 2))));
  else
    vectors = 2 * max(2 * k + 1, 20) + 3 * k + 10;
    estimate = 48 * pairs + P * (24 * C + 64 + 8 * vectors);
  end
  limit = opts.MaxMemory;
  if isempty(limit)
    limit = available_memory();
  end
  if estimate > limit && pairs <= 2^31 - 1
    error('pixelsegment:memory', ...
          ['%s: segmenting a %d-by-%d image at radius %s needs about %.2f GiB at its peak ' ...
           '(%.0f pairs), more than the %.2f GiB allowed (the memory available); use a ' ...
           'smaller radius or image, or pass ''MaxMemory'', Inf to try anyway'], ...
          me, M, N, mat2str(opts.Radius), estimate / 2^30, pairs, limit / 2^30);
  end
  if verbose
    if isempty(opts.Sigma)
      sigmaText = 'chosen';
    else
      sigmaText = sprintf('%g', opts.Sigma);
    end
    fprintf('%s: %d-by-%d pixels, %d channel(s), radius %s, sigma %s, %d segments\n', me, M, ...
            N, C, mat2str(opts.Radius), sigmaText, k);
  end

  if window
    % pixelaffinity's checks of the image, radius, sigma and edge map, with its texts.
    edges = affinity_checks(img, opts.Radius, opts.Sigma, opts.Edges, true);
    clock = tic;
    if isempty(edges)
      edges = sobel_edges(img);
      stage(verbose, 'edges', clock, 'Sobel, replicated borders, %d channel(s)', C);
    end
    sigma = opts.Sigma;
    if isempty(sigma)
      clock = tic;
      [sigma, ratio, shape] = choose_sigma(edges, k, radius);
      stage(verbose, 'sigma', clock, ['%.4g (ratio %.3g of the eigenvalues %d and %d of I - A ' ...
                                      'on %d-by-%d pixels)'], sigma, ratio, k + 1, k, shape);
    end
    tol = opts.Tolerance;
    if isempty(tol)
      tol = 1e-5;
    end
    clock = tic;
    [V, lambda, factors, report] = window_eigen(edges, k, radius, sigma, tol);
    stage(verbose, 'eigen', clock, '%s; %d eigenvalues from %.4g to %.4g', ...
          strjoin(report, '; '), k, lambda(1), lambda(end));
  else
    sigma = opts.Sigma;
    if isempty(sigma)
      sigma = 0.04;
    end
    tol = opts.Tolerance;
    if isempty(tol)
      tol = 1e-6;
    end
    W = pixelaffinity(img, opts.Radius, sigma, 'Edges', opts.Edges, 'MaxMemory', Inf, ...
                      'Verbose', verbose);
    clock = tic;
    [A, d] = symscale(W);
    clear W;
    stage(verbose, 'symscale', clock, 'degrees %.3g to %.3g', min(d), max(d));
    clock = tic;
    eigsOpts = struct('tol', tol, 'maxit', 1000, 'disp', 0);
    [V, D] = eigs(A, k, 'la', eigsOpts);
    clear A;
    [lambda, order] = sort(diag(D), 'descend');
    V = V(:, order);
    factors = 1 ./ sqrt(d);
    stage(verbose, 'eigs', clock, '%d eigenvalues from %.4g to %.4g', k, lambda(1), lambda(end));
  end

  clock = tic;
  % Back to the generalised eigenvectors (of W and D), one row per pixel, each of length 1.
  X = V .* factors;
  X = X ./ max(sqrt(sum(X .^ 2, 2)), eps);
  [labels, iterations] = kmeans_rows(X, k, opts.Iterations);
  labels = reshape(labels, M, N);
  stage(verbose, 'k-means', clock, '%d iterations, segment sizes %s', iterations, ...
        mat2str(sort(accumarray(labels(:), 1, [k 1])', 'descend')));
end

function [labels, iterations] = kmeans_rows(X, k, most)
  % k-means on the rows of X from the first row and then the rows farthest from the centroids
  % so far; each centroid is the mean of its rows (groupsum), and an empty segment keeps its
  % centroid.
  P = size(X, 1);
  C = zeros(k, size(X, 2));
  C(1, :) = X(1, :);
  far = sum((X - C(1, :)) .^ 2, 2);
  for c = 2:k
    [~, p] = max(far);
    C(c, :) = X(p, :);
    far = min(far, sum((X - C(c, :)) .^ 2, 2));
  end
  labels = zeros(P, 1);
  for iterations = 1:most
    distances = sum(X .^ 2, 2) + sum(C .^ 2, 2)' - 2 * X * C';
    [~, next] = min(distances, [], 2);
    if isequal(next, labels)
      break;
    end
    labels = next;
    counts = groupsum(ones(P, 1), labels, k);
    sums = groupsum(X, labels, k);
    kept = counts > 0;
    C(kept, :) = sums(kept, :) ./ counts(kept);
  end
end

function stage(verbose, name, clock, varargin)
  if verbose
    fprintf('  %-10s %7.2f s  %s\n', name, toc(clock), sprintf(varargin{:}));
    if exist('OCTAVE_VERSION', 'builtin')
      fflush(stdout);
    end
  end
end

%!shared img, truth
%! ## Flat shapes with noise: a disc, a bar and the background.
%! [c, r] = meshgrid (1:80, 1:60);
%! truth = ones (60, 80);
%! truth((r - 22) .^ 2 + (c - 24) .^ 2 < 12 ^ 2) = 2;
%! truth(36:48, 40:68) = 3;
%! randn ("state", 42);
%! img = [0.2 0.8 0.5](truth) + 0.05 * randn (60, 80);

%!test
%! ## At least 98 % of the pixels in their region, labels matched up to permutation.
%! labels = pixelsegment (img, 3, "Radius", 4, "Sigma", 0.03);
%! best = 0;
%! for p = perms (1:3)'
%!   best = max (best, mean (p(labels(:)) == truth(:)));
%! endfor
%! assert (best >= 0.98);

%!test
%! ## The eigenvectors are those of the normalised matrix; runs repeat exactly.
%! [labels, V, sigma] = pixelsegment (img(1:30, 1:40), 2, "Radius", 2, "Sigma", 0.04);
%! A = symscale (pixelaffinity (img(1:30, 1:40), 2, 0.04));
%! assert (size (V), [1200 2]);
%! assert (sigma, 0.04);
%! assert (norm (A * V - V * diag (diag (V' * A * V))) < 1e-4);
%! assert (pixelsegment (img(1:30, 1:40), 2, "Radius", 2, "Sigma", 0.04), labels);

%!test
%! ## Coarse to fine (two levels): eigenvectors of the sparse matrix, the regions found.
%! [c, r] = meshgrid (1:240, 1:200);
%! t = ones (200, 240); t((r - 80) .^ 2 + (c - 90) .^ 2 < 45 ^ 2) = 2; t(120:180, 130:220) = 3;
%! randn ("state", 7);
%! im = [0.2 0.8 0.5](t) + 0.03 * randn (200, 240);
%! sigma = 0.5 / 1.4 ^ 13;
%! [labels, V] = pixelsegment (im, 3, "Radius", 3, "Sigma", sigma);
%! A = symscale (pixelaffinity (im, 3, sigma));
%! assert (norm (A * V - V * diag (diag (V' * A * V)), "fro") < 1e-3);
%! best = 0;
%! for p = perms (1:3)'
%!   best = max (best, mean (p(labels(:)) == t(:)));
%! endfor
%! assert (best >= 0.98);

%!test
%! ## Sigma chosen from the image when not given, reported, and the regions found.
%! [labels, ~, sigma] = pixelsegment (img, 3, "Radius", 4);
%! assert (any (abs (sigma - 0.5 ./ 1.4 .^ (0:14)) < 1e-12));
%! best = 0;
%! for p = perms (1:3)'
%!   best = max (best, mean (p(labels(:)) == truth(:)));
%! endfor
%! assert (best >= 0.98);

%!test
%! ## Verbose prints every stage, of the window operator and of the sparse matrix (a row radius
%! ## above 21).
%! text = evalc ("pixelsegment (img(1:20, 1:20), 2, 'Radius', 2, 'Verbose', true);");
%! for s = {"sigma chosen", "edges", "sigma ", "eigen", "k-means"}
%!   assert (! isempty (strfind (text, s{1})), s{1});
%! endfor
%! text = evalc ("pixelsegment (img(1:30, 1:20), 2, 'Radius', [22 1], 'Verbose', true);");
%! for s = {"edges", "boxreach", "pathpeak", "affinity", "packsym", "symscale", "eigs", "k-means"}
%!   assert (! isempty (strfind (text, s{1})), s{1});
%! endfor

%!test
%! ## The border of the image is no edge: a faint square on an even image is found.
%! img = 0.5 * ones (64); img(25:40, 25:40) = 0.6;
%! labels = pixelsegment (img, 2, "Radius", 3);
%! square = false (64); square(25:40, 25:40) = true;
%! assert (numel (unique (labels(square))), 1);
%! assert (! any (labels(! square) == labels(30, 30)));

%!error <k should be a positive integer> pixelsegment (ones (4), 0)
%!error <k should be a positive integer> pixelsegment (ones (4), 16)
%!error <needs about .* GiB at its peak> pixelsegment (ones (60), 2, "MaxMemory", 1e6)
%!error <pixelsegment: img is \[1 2\]: give the image itself> pixelsegment ([300 200], 2)
%!error <pixelsegment: radius should be a positive integer> pixelsegment (ones (4), 2, "Radius", 1.5)
%!error <pixelsegment: img should be a real> pixelsegment (sparse (ones (4)), 2)
%!error <pixelsegment: img holds NaN or Inf values: replace them> pixelsegment (nan (20, 20), 2)
%!error <pixelsegment: img holds NaN or Inf values: replace them> pixelsegment ([1 2 3; 4 Inf 6], 2)
%!error <pixelsegment: the edge map holds NaN or Inf> pixelsegment (ones (4), 2, "Edges", nan (4))

%!demo
%! ## Three regions of a noisy synthetic image.
%! [c, r] = meshgrid (1:80, 1:60);
%! truth = ones (60, 80);
%! truth((r - 22) .^ 2 + (c - 24) .^ 2 < 12 ^ 2) = 2;
%! truth(36:48, 40:68) = 3;
%! img = [0.2 0.8 0.5](truth) + 0.05 * randn (60, 80);
%! labels = pixelsegment (img, 3, "Radius", 4, "Sigma", 0.03, "Verbose", true);
%! printf ("segment sizes %s (regions %s)\n", mat2str (accumarray (labels(:), 1)'), ...
%!         mat2str (accumarray (truth(:), 1)'));
%! if (! isempty (available_graphics_toolkits ()))
%!   subplot (1, 2, 1); imagesc (img); axis image; title ("image");
%!   subplot (1, 2, 2); imagesc (labels); axis image; title ("segments");
%! endif
