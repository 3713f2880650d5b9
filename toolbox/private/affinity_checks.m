function edges = affinity_checks(img, radius, sigma, edges, sigmaOptional)
  % pixelaffinity's checks of its inputs, in their order and with its texts (pixelsegment makes
  % them too where it weighs the graph without pixelaffinity); with
  % sigmaOptional, sigma [] passes (chosen later).
  % Returns the edge map as doubles ([] when none is given).
  me = 'pixelaffinity';
  if ~(isnumeric(img) || islogical(img)) || ~isreal(img) || issparse(img)
    error('pixelaffinity:image', '%s: img should be a real full numeric or logical image', me);
  end
  [M, N, C] = size(img);
  if ndims(img) > 3 || M < 2 || N < 2
    error('pixelaffinity:shape', ...
          ['%s: img is %s: give the image itself, an M-by-N or M-by-N-by-C array of at least ' ...
           '2-by-2 pixels (not its size or a vector)'], me, mat2str(size(img)));
  end
  if ~isnumeric(radius) || ~isreal(radius) || ~any(numel(radius) == [1 2]) || ...
     any(radius ~= fix(radius)) || any(radius < 1) || any(~isfinite(radius))
    error('pixelaffinity:radius', '%s: radius should be a positive integer or two of them', me);
  end
  if ~(sigmaOptional && isempty(sigma)) && ...
     (~isnumeric(sigma) || ~isscalar(sigma) || ~isreal(sigma) || ~(sigma > 0) || ~isfinite(sigma))
    error('pixelaffinity:sigma', '%s: sigma should be a positive finite scalar', me);
  end
  if ~isempty(edges) && (~isnumeric(edges) || ~isreal(edges) || ~isequal(size(edges), [M N]))
    error('pixelaffinity:edges', '%s: the edge map is a %s %s array but the image is %d-by-%d', ...
          me, mat2str(size(edges)), class(edges), M, N);
  end

  edges = double(edges);
end
