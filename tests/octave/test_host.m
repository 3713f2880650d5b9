function test_host()
  % What the host does for the modules, alike in the MEX and the native form: values that Octave
  % keeps in storage a module cannot read as it is (ranges, diagonal and permutation matrices,
  % indices from find, a logical scalar) read as their full double equals; a pairIndex shrunk
  % over many pages keeps every entry; outputs hold zeros where a module writes nothing; a
  % creation the host cannot satisfy ends the call with the host's own text.
  X = [1 10; 2 20; 3 30];
  V = [2 1 9 0; 4 3 8 1; -2 6 7 5];
  ix = uint32([0 1 4 5 7 11 5 2 0]');
  st = uint32([0 6 6 7 7 7 8 8 8 8 8 8 9]');
  S = sparse([1 0; 2 3]);
  perm = eye(3)([2 3 1], :);
  cases = {
    'double_range',       @() boxreach(1:2, [3 2]),                @() boxreach([1 2], [3 2]);
    'diagonal matrix',    @() boxreach(1, eye(3), eye(3)),         @() boxreach(1, full(eye(3)), full(eye(3)));
    'permutation matrix', @() boxreach(1, perm),                   @() boxreach(1, full(perm));
    'diagonal matrix',    @() pathpeak(V, V, ix, st, eye(3, 4)),   @() pathpeak(V, V, ix, st, full(eye(3, 4)));
    'double_range',       @() packcols(ix, st, 0.5:8.5, 12),       @() packcols(ix, st, [0.5:8.5]', 12);
    'double_range',       @() packcols(ix, st, 0:8, 12:13),        @() packcols(ix, st, 0:8, 12);
    'double_range',       @() sidescale(S, (1:2)', 3:4),           @() sidescale(S, [1; 2], [3 4]);
    'diagonal matrix',    @() groupsum(eye(3), 1:3),               @() groupsum(full(eye(3)), [1 2 3]);
    'lazy_index',         @() groupsum(X, find([1 1 1]), 3),       @() groupsum(X, [1 2 3], 3);
    'bool',               @() groupsum(X, [1 1 1], true),          @() groupsum(X, [1 1 1], 1);
    % A sparse count is read as Octave's MEX interface reads a sparse scalar: its first stored
    % value, wherever it is stored.
    'sparse matrix',      @() packcols(ix, st, 0:8, sparse([0 12])), @() packcols(ix, st, 0:8, 12)};
  kinds = {1:2, eye(3), perm, eye(3, 4), 0.5:8.5, 12:13, 3:4, eye(3), find([1 1 1]), true, ...
           sparse([0 12])};
  for k = 1:rows(cases)
    what = sprintf('%s (case %d)', cases{k, 1}, k);
    expect_equal(typeinfo(kinds{k}), cases{k, 1}, [what ': the value tried']);
    if k <= 3
      expect_equal(two_outputs(cases{k, 2}), two_outputs(cases{k, 3}), what);
    else
      expect_equal(cases{k, 2}(), cases{k, 3}(), what);
    end
  end

  % A pairIndex shrunk from 9 M entries of capacity (36 MB) to 8,964,036, against the lists built
  % the vectorised way.
  M = 600; N = 600; r = 2;
  [pairIndex, pairStart] = boxreach(r, [M N]);
  [di, dj] = ndgrid(-r:r, -r:r);
  p = 0:M*N-1;
  I = mod(p, M) + di(:); J = floor(p / M) + dj(:);
  keep = I >= 0 & I < M & J >= 0 & J < N;
  Q = I + M * J;
  expect_equal(pairStart, uint32([0; cumsum(sum(keep, 1))']), 'large grid: pairStart');
  same = isequal(pairIndex, uint32(Q(keep)));
  expect_equal(same, true, 'large grid: every entry of pairIndex');

  % Zeros where a module writes nothing, also in an output over many pages, even where the
  % storage of an array just freed is used again.
  x = ones(4e6, 1);
  clear x;
  w = pathpeak(zeros(2), zeros(2), zeros(4e6, 1, 'uint32'), uint32([0 0 0 1 1]));
  expect_equal([size(w) nnz(w)], [4e6 1 0], 'large output: zeros where nothing is written');

  % An array of (2^31 - 1)^2 doubles: its byte count wraps, and the host's text says so. The
  % sanitizers' allocator stops the process on such a request instead of failing it.
  if isempty(strfind(getenv('LD_PRELOAD'), 'asan'))
    expect_error(1, @() groupsum(zeros(0, 2^31 - 1), [], 2^31 - 1), ...
                 'groupsum: failed to allocate -34359738360 bytes of memory');
  end
end

function c = two_outputs(f)
  [a, b] = f();
  c = {a, b};
end
