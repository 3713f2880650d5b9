function [W, edges] = pixelaffinity(img, radius, sigma, varargin)
%PIXELAFFINITY  Symmetric affinity matrix of the pixels of an image.
%   W = PIXELAFFINITY(img, radius, sigma)
%   W = PIXELAFFINITY(img, radius, sigma, name, value, ...)
%   [W, edges] = PIXELAFFINITY(...)
%
%   W is the P-by-P sparse symmetric affinity of the P = M*N pixels of img,
%   numbered column by column: for every pair of pixels p, q within the
%   window of the given radius, W(p,q) is the mean of exp(-w/sigma) over
%   both directions of the pair, where w is the PATHPEAK weight (half the
%   strongest edge met on the straight path from one pixel towards the
%   other). Pixels with no strong edge between them get affinities near 1;
%   a pixel's affinity with itself is 1. W is symmetric bit for bit, keeps
%   the pattern of the windows (BOXREACH) and is built by BOXREACH,
%   PATHPEAK and PACKSYM.
%
%   Inputs
%     img     M-by-N grey or M-by-N-by-C colour image of any numeric or
%             logical class, at least 2-by-2.
%     radius  Window radius: a positive integer, or [rowRadius colRadius].
%     sigma   Positive scale of the affinity, in the units of the edge map
%             (for the default map, a fraction of the strongest edge).
%   Options
%     'Edges'      M-by-N edge map to use instead of the default: the Sobel
%                  gradient magnitude with replicated borders, the largest
%                  over the channels, divided by its maximum (so in 0..1).
%     'MaxMemory'  Bytes the computation may take at its peak; by default
%                  the memory available now. Inf skips the check.
%     'Verbose'    true to print each stage and its time.
%
%   Outputs
%     W      P-by-P sparse double, symmetric.
%     edges  The M-by-N edge map used.
%
%   Refusals (errors), before anything large is made: an img that is not
%   an image of at least 2-by-2 pixels (a vector such as size(img), or an
%   array of more than 3 dimensions), an edge map whose size differs from
%   the image's (a transposed one included), a graph of more than 2^31-1
%   pairs (the message says how many, and which radius or image size fits),
%   and a graph whose estimated peak memory (about 44 bytes a pair) exceeds
%   'MaxMemory' (the message gives the estimate).
%
%   Example
%     img = [zeros(4, 3) ones(4, 3)];
%     W = pixelaffinity(img, 1, 0.05);
%     size(W)   % is [24 24]
%     full(W(1, 2))   % is 1
%     full(W(9, 13)) < 1e-3   % is 1
%
%   See also PIXELSEGMENT, PACKSYM, SYMSCALE, BOXREACH, PATHPEAK.

  me = 'pixelaffinity';
  opts = parse_options(me, struct('Edges', [], 'MaxMemory', [], 'Verbose', false), varargin);
  verbose = logical(opts.Verbose);
  affinity_checks(img, radius, sigma, opts.Edges, false);
  [M, N, C] = size(img);
  radius = double(radius(:)');

  % The size of the graph, and its cost, before anything large is made.
  pairs = window_pairs(M, N, radius);
  if pairs > 2^31 - 1
    fits = floor((2^31 - 1) / prod(2 * radius + 1));
    error('pixelaffinity:pairs', ...
          ['%s: a %d-by-%d image at radius %s has %.0f pairs, more than 2^31 - 1: use a ' ...
           'smaller radius or a smaller image (at this radius, up to about %d pixels)'], ...
          me, M, N, mat2str(radius), pairs, fits);
  end
  estimate = affinity_bytes(pairs, M * N, C);
  limit = opts.MaxMemory;
  if isempty(limit)
    limit = available_memory();
  end
  if estimate > limit
    error('pixelaffinity:memory', ...
          ['%s: the graph of %.0f pairs needs about %.2f GiB at its peak, more than the ' ...
           '%.2f GiB allowed (the memory available); use a smaller radius or image, or pass ' ...
           '''MaxMemory'', Inf to try anyway'], me, pairs, estimate / 2^30, limit / 2^30);
  end

  clock = tic;
  if isempty(opts.Edges)
    edges = sobel_edges(img);
    stage(verbose, 'edges', clock, 'Sobel, replicated borders, %d channel(s)', C);
  else
    edges = double(opts.Edges);
  end
  clock = tic;
  [pairIndex, pairStart] = boxreach(radius, [M N]);
  stage(verbose, 'boxreach', clock, '%d pairs, %.1f per pixel', numel(pairIndex), ...
        numel(pairIndex) / (M * N));
  clock = tic;
  w = pathpeak(edges, edges, pairIndex, pairStart);
  stage(verbose, 'pathpeak', clock, 'largest weight %.3g', max([w; 0]));
  clock = tic;
  % exp(-w / sigma) with one temporary array fewer: w / (-sigma) is -w / sigma exactly.
  w = exp(w / (-sigma));
  stage(verbose, 'affinity', clock, 'exp(-w / %g)', sigma);
  clock = tic;
  W = packsym(pairIndex, pairStart, w);
  stage(verbose, 'packsym', clock, '%d-by-%d, %d stored entries', M * N, M * N, nnz(W));
end

function bytes = affinity_bytes(pairs, pixels, channels)
  % The peak of the job: the pattern (4 bytes a pair) and the affinities (8) while packsym makes
  % W (16) and the host copies it on return (16 more); the image and maps per pixel.
  bytes = 44 * pairs + pixels * (24 * channels + 64);
end

function stage(verbose, name, clock, varargin)
  if verbose
    fprintf('  %-10s %7.2f s  %s\n', name, toc(clock), sprintf(varargin{:}));
    if exist('OCTAVE_VERSION', 'builtin')
      fflush(stdout);  % stages take long: show each as it ends
    end
  end
end

%!test
%! ## Two flat halves: affinity 1 within a half, near 0 across the edge.
%! img = [zeros(6, 4) ones(6, 4)];
%! W = pixelaffinity (img, 2, 0.05);
%! assert (size (W), [48 48]);
%! assert (issymmetric (W));
%! assert (full (W(1, 2)), 1);
%! assert (full (W(1, 1)), 1);
%! assert (full (W(13, 25)) < 1e-3);
%! [pairIndex, pairStart] = boxreach (2, [6 8]);
%! assert (nnz (W), numel (pairIndex));

%!test
%! ## The same as the modules by hand, for a colour image of integer class.
%! img = uint8 (randi (255, 7, 9, 3));
%! [W, e] = pixelaffinity (img, [1 2], 0.2);
%! [pairIndex, pairStart] = boxreach ([1 2], [7 9]);
%! w = pathpeak (e, e, pairIndex, pairStart);
%! assert (W, packsym (pairIndex, pairStart, exp (-w / 0.2)));
%! assert (max (e(:)), 1);

%!test
%! ## The border is no edge: a flat image has a flat edge map.
%! [~, e] = pixelaffinity (5 * ones (5, 6), 1, 1);
%! assert (e, zeros (5, 6));

%!test
%! ## A given edge map is used as it is.
%! e = zeros (4, 5); e(:, 3) = 1;
%! W = pixelaffinity (rand (4, 5), 1, 0.5, 'Edges', e);
%! assert (full (W(5, 9)), (1 + exp (-1)) / 2);

%!error <give the image itself> pixelaffinity ([512 512 3], 5, 0.1)
%!error <give the image itself> pixelaffinity (ones (3, 3, 2, 2), 5, 0.1)
%!error <the edge map is a \[5 4\] double array but the image is 4-by-5> pixelaffinity (ones (4, 5), 1, 1, 'Edges', ones (5, 4))
%!error <more than 2\^31 - 1> pixelaffinity (ones (2000, 'uint8'), 20, 1)
%!error <needs about .* GiB at its peak> pixelaffinity (ones (100), 3, 1, 'MaxMemory', 1e6)
%!error <radius should be a positive integer> pixelaffinity (ones (4), 1.5, 1)
%!error <sigma should be a positive finite scalar> pixelaffinity (ones (4), 1, 0)
%!error <unknown option "Radius"> pixelaffinity (ones (4), 1, 1, 'Radius', 2)

%!demo
%! ## The affinities of one pixel of a small noisy scene with its window.
%! img = zeros (20); img(6:15, 6:15) = 1;
%! img += 0.05 * randn (20);
%! W = pixelaffinity (img, 4, 0.05);
%! a = reshape (full (W(:, sub2ind ([20 20], 10, 8))), 20, 20);
%! printf ("pixel (10, 8): mean affinity %.2f inside the square, %.2g outside\n", ...
%!         mean (a(6:15, 6:15)(a(6:15, 6:15) > 0)), max (a([1:5 16:20], :)(:)));
%! if (! isempty (available_graphics_toolkits ()))
%!   imagesc (a); axis image; colorbar; title ("affinity of pixel (10, 8)");
%! endif
