function maps = pooled_levels(edges, coarsest)
  % The edge map and its pooled maps, finest first, down to at most coarsest pixels (16384 by
  % default): each pooled pixel the largest of the 2-by-2 pixels it covers (the last row or
  % column repeated where the size is odd), so that an edge met on the way between two pixels is
  % met between their coarse pixels.
  if nargin < 2
    coarsest = 16384;
  end
  maps = {edges};
  while numel(maps{end}) > coarsest && min(size(maps{end})) >= 4
    e = maps{end};
    [m, n] = size(e);
    e = e([1:m, m * ones(1, mod(m, 2))], [1:n, n * ones(1, mod(n, 2))]);
    maps{end + 1} = max(max(e(1:2:end, 1:2:end), e(2:2:end, 1:2:end)), ...
                        max(e(1:2:end, 2:2:end), e(2:2:end, 2:2:end)));
  end
end
