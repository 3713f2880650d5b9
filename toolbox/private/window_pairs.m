function pairs = window_pairs(M, N, radius)
  % The number of pairs that boxreach(radius, [M N]) lists, as a double: the window of a pixel
  % holds the rows within radius(1) of its row and the columns within radius(end) of its column.
  rowsIn = @(m, r) min(m - 1, (0:m - 1) + r) - max(0, (0:m - 1) - r) + 1;
  pairs = sum(rowsIn(M, radius(1))) * sum(rowsIn(N, radius(end)));
end
