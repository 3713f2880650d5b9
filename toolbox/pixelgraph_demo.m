function [labels, files] = pixelgraph_demo(image, varargin)
%PIXELGRAPH_DEMO  Segment an image over its pixel graph and write the pictures.
%   PIXELGRAPH_DEMO
%   PIXELGRAPH_DEMO(image)
%   PIXELGRAPH_DEMO(image, name, value, ...)
%   [labels, files] = PIXELGRAPH_DEMO(...)
%
%   Reads the image (a file name, or an array as PIXELAFFINITY takes it;
%   without one, or with [], a synthetic scene of flat shapes and noise),
%   at its full size unless 'MaxPixels' is given (then reduced by area
%   averaging to at most that many pixels, as close to it as the image's
%   shape allows), segments it with PIXELSEGMENT, which
%   prints each stage and its time, and writes three pictures to the output
%   folder: image.png (the image as segmented), edges.png (its edge map,
%   dark where edges are strong) and segments.png (the segments in colour
%   over the image, with their borders in black). Small images are enlarged
%   in the pictures so that they can be seen.
%
%   Options
%     'Output'     Folder for the pictures (default: pixelgraph_demo in the
%                  current folder); made if missing.
%     'Segments'   Number of segments (default 6).
%     'Radius'     Window radius of the graph (default 5).
%     'Sigma'      Scale of the affinities (default: chosen from the image,
%                  as PIXELSEGMENT chooses it).
%     'MaxPixels'  Largest number of pixels to segment (default Inf: the
%                  image as it is).
%     'Verbose'    false to print nothing (default true).
%
%   Outputs
%     labels  The segment of every pixel of the image as segmented.
%     files   The paths of the three pictures.
%
%   Example
%     [labels, files] = pixelgraph_demo([], 'Output', tempname(), 'Verbose', false, 'Segments', 3);
%     size(labels)   % is [60 80]
%     numel(files)   % is 3
%
%   See also PIXELSEGMENT, PIXELAFFINITY.

  me = 'pixelgraph_demo';
  if nargin < 1
    image = [];
  end
  opts = parse_options(me, struct('Output', 'pixelgraph_demo', 'Segments', 6, 'Radius', 5, ...
                                  'Sigma', [], 'MaxPixels', Inf, 'Verbose', true), ...
                       varargin);
  verbose = logical(opts.Verbose);
  if ~isnumeric(opts.MaxPixels) || ~isscalar(opts.MaxPixels) || ~(opts.MaxPixels >= 4)
    error('pixelgraph_demo:maxPixels', '%s: MaxPixels should be a number of at least 4', me);
  end

  clock = tic;
  [img, name] = read_image(me, image);
  [M0, N0, ~] = size(img);
  img = reduce(img, opts.MaxPixels);
  [M, N, ~] = size(img);
  if verbose
    fprintf('%s: %s, %d-by-%d pixels', me, name, M0, N0);
    if M * N < M0 * N0
      fprintf(', reduced to %d-by-%d (at most %d pixels)', M, N, opts.MaxPixels);
    end
    fprintf(' (%.2f s)\n', toc(clock));
  end

  % The default edge map of pixelaffinity, made here once for the segmentation and its picture.
  edges = sobel_edges(img);
  labels = pixelsegment(img, opts.Segments, 'Radius', opts.Radius, 'Sigma', opts.Sigma, ...
                        'Edges', edges, 'Verbose', verbose);

  clock = tic;
  if ~exist(opts.Output, 'dir')
    mkdir(opts.Output);
  end
  files = {fullfile(opts.Output, 'image.png'), fullfile(opts.Output, 'edges.png'), ...
           fullfile(opts.Output, 'segments.png')};
  rgb = img;
  if size(rgb, 3) == 1
    rgb = repmat(rgb, [1 1 3]);
  end
  palette = [0.90 0.10 0.10; 0.10 0.60 0.95; 1.00 0.80 0.00; 0.20 0.75 0.25; 0.70 0.30 0.90; ...
             1.00 0.50 0.10; 0.00 0.80 0.80; 0.95 0.40 0.70; 0.50 0.50 0.50; 0.60 0.40 0.20];
  colour = reshape(palette(mod(labels(:) - 1, size(palette, 1)) + 1, :), M, N, 3);
  overlay = 0.45 * rgb + 0.55 * colour;
  border = false(M, N);
  border(1:end - 1, :) = border(1:end - 1, :) | labels(1:end - 1, :) ~= labels(2:end, :);
  border(:, 1:end - 1) = border(:, 1:end - 1) | labels(:, 1:end - 1) ~= labels(:, 2:end);
  overlay(repmat(border, [1 1 3])) = 0;
  scale = max(1, floor(480 / max(M, N)));
  big = @(x) x(kron(1:size(x, 1), ones(1, scale)), kron(1:size(x, 2), ones(1, scale)), :);
  imwrite(uint8(255 * big(rgb)), files{1});
  imwrite(uint8(255 * big(1 - edges)), files{2});
  imwrite(uint8(255 * big(overlay)), files{3});
  if verbose
    fprintf('  %-10s %7.2f s  %s\n', 'pictures', toc(clock), strjoin(files, ', '));
  end
  if nargout == 0
    clear labels files;
  end
end

function [img, name] = read_image(me, image)
  % The image as doubles in [0, 1] (integer classes scaled by their range).
  if isempty(image)
    name = 'a synthetic scene';
    [c, r] = meshgrid(1:80, 1:60);
    truth = ones(60, 80);
    truth((r - 22) .^ 2 + (c - 24) .^ 2 < 12 ^ 2) = 2;
    truth(36:48, 40:68) = 3;
    shades = [0.2 0.8 0.5];
    state = randn('state');
    randn('state', 42);
    img = shades(truth) + 0.05 * randn(60, 80);
    randn('state', state);
    return;
  end
  map = [];
  if ischar(image)
    name = image;
    if ~exist(image, 'file')
      error('pixelgraph_demo:image', '%s: no image file %s', me, image);
    end
    [img, map] = imread(image);
  else
    name = 'the image given';
    img = image;
  end
  if ~isempty(map)
    img = ind2rgb(img, map);
  elseif isinteger(img)
    img = (double(img) - double(intmin(class(img)))) / ...
          (double(intmax(class(img))) - double(intmin(class(img))));
  else
    img = double(img);
  end
  if size(img, 3) > 3
    img = img(:, :, 1:3);
  end
end

function img = reduce(img, most)
  % Area averaging to the largest size of the same shape with at most `most` pixels.
  [M, N, C] = size(img);
  if M * N <= most
    return;
  end
  f = sqrt(most / (M * N));
  rowsTo = max(1, floor(M * f));
  colsTo = max(1, floor(N * f));
  R = averaging(M, rowsTo);
  K = averaging(N, colsTo);
  out = zeros(rowsTo, colsTo, C);
  for c = 1:C
    out(:, :, c) = R * img(:, :, c) * K';
  end
  img = out;
end

function R = averaging(n, m)
  % The m-by-n matrix whose row i averages the part of [0, n) that output pixel i covers.
  s = n / m;
  rows = [];
  cols = [];
  weights = [];
  for i = 1:m
    lo = (i - 1) * s;
    hi = i * s;
    p = floor(lo) + 1:ceil(hi);
    w = min(hi, p) - max(lo, p - 1);
    rows = [rows, repmat(i, 1, numel(p))];
    cols = [cols, p];
    weights = [weights, w / s];
  end
  R = sparse(rows, cols, weights, m, n);
end

%!test
%! ## The synthetic scene: three pictures of the enlarged scene, three segments found.
%! out = tempname ();
%! [labels, files] = pixelgraph_demo ([], "Output", out, "Verbose", false, "Segments", 3, ...
%!                                    "Radius", 4, "Sigma", 0.03);
%! unwind_protect
%!   assert (size (labels), [60 80]);
%!   assert (numel (unique (labels)), 3);
%!   for f = files
%!     assert (size (imread (f{1}))(1:2), [360 480]);  # 6 times the scene
%!   endfor
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (out, "s");
%! end_unwind_protect

%!test
%! ## A large image is reduced to the cap, not far below it, keeping its shape.
%! out = tempname ();
%! img = repmat (uint8 (0:255), 300, 2);
%! labels = pixelgraph_demo (img, "Output", out, "Verbose", false, "Segments", 2, ...
%!                           "MaxPixels", 5000, "Radius", 2);
%! confirm_recursive_rmdir (false, "local");
%! rmdir (out, "s");
%! assert (size (labels), [54 92]);  # 4968 pixels, the shape of 300-by-512

%!error <no image file> pixelgraph_demo ("no-such-file.png", "Output", tempname ())
%!error <unknown option "Colours"> pixelgraph_demo ([], "Colours", 3)

%!demo
%! ## The synthetic scene, pictures in a temporary folder.
%! [labels, files] = pixelgraph_demo ([], "Output", tempname (), "Segments", 3, ...
%!                                    "Radius", 4, "Sigma", 0.03);
%! printf ("%s\n", files{:});
