function c = octave_boxreach(a, b, M, N, s1, s2)
  % The lists boxreach makes, built the vectorised way: one row per window offset (rows fastest,
  % so each pixel's column holds its neighbours in ascending order), masks applied, then read out
  % in column order.
  P = M * N;
  [di, dj] = ndgrid(-a:a, -b:b);
  di = di(:); dj = dj(:);
  p = 0:P-1;
  ip = mod(p, M); jp = floor(p / M);
  I = ip + di; J = jp + dj;                      % (window) x (pixels)
  keep = I >= 0 & I < M & J >= 0 & J < N;
  Q = I + M * J;
  if ~isempty(s1)
    keep = keep & (s1(:)' ~= 0);
  end
  if ~isempty(s2)
    keep(keep) = s2(Q(keep) + 1) ~= 0;
  end
  c = {uint32(Q(keep)), uint32([0; cumsum(sum(keep, 1))'])};
end
