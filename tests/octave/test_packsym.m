function test_packsym()
  % packsym inside Octave: every result against Octave's own (W + W') / 2 on the matrix that
  % packcols builds from the same lists, bit for bit on every entry Octave keeps, with the union
  % pattern kept; and every error text in its order.
  ri = uint32([0 2 1 2]); cs = uint32([0 2 2 4]); v = [0.5 1.5 2 3];
  S = packsym(ri, cs, v);
  expect_equal(full(S), [0.5 0 0.75; 0 0 1; 0.75 1 3], 'example');
  check(ri, cs, v, 'example');
  check(int32(ri'), int32(reshape(cs, 2, 2)), reshape(v, 2, 2), 'int32 lists, other shapes');

  % boxreach patterns with weights: without masks the pattern is symmetric and kept exactly.
  rand('seed', 14);
  randn('seed', 14);
  M = 9; N = 7; P = M * N;
  img = rand(M, N);
  for r = {1, 2, [2 1], [1 3]}
    [pi, ps] = boxreach(r{1}, [M N]);
    w = pathpeak(img, img, pi, ps);
    what = sprintf('radius %s', mat2str(r{1}));
    check(pi, ps, exp(-w / 0.1), what);
    S = packsym(pi, ps, w);
    expect_equal(nzmax(S), numel(pi), [what ': the pattern kept']);
    expect_equal(issymmetric(S), true, [what ': issymmetric']);
  end
  [pi, ps] = boxreach([2 1], double(rand(M, N) > 0.2), double(rand(M, N) > 0.3));
  check(pi, ps, randn(numel(pi), 1), 'masked pattern');

  % Values where the sum rounds, overflows, cancels or meets NaN; and stored zeros.
  pool = [NaN Inf -Inf -0 0 realmax -realmax 4.9406564584124654e-324 0.1 0.2 1/3 -1/3 1 -1];
  for trial = 1:20
    n = randi([1 12]);
    A = sprand(n, n, 0.4);
    [i, j] = find(A);
    pi = uint32(i - 1);
    ps = uint32([0; cumsum(accumarray(j, 1, [n 1]))]);
    check(pi, ps, pool(randi(numel(pool), numel(i), 1))', sprintf('special values %d', trial));
  end
  S = packsym(uint32([1 0 2]), uint32([0 1 2 3]), [1 -1 0]);
  expect_equal(nzmax(S), 3, 'zeros stay stored');
  expect_equal(full(S), zeros(3), 'zeros stay stored: values');

  % No entries, no columns, the output slot.
  expect_equal(size(packsym(uint32([]), uint32(0), [])), [0 0], 'no columns');
  expect_equal(packsym(uint32([]), uint32([0 0 0]), []), sparse(2, 2), 'no entries');
  packsym(ri, cs, v);
  expect_equal(ans, packsym(ri, cs, v), 'no output: slot 0 still filled');

  % Errors, in the order the checks run.
  e = @(t) ['packsym: ' t];
  expect_error(1, @() packsym(ri, cs), e('Three input arguments required'));
  expect_error(2, @() packsym(ri, cs), e('Three input arguments required'));
  expect_error(1, @() packsym(ri, cs, v, 3), e('Three input arguments required'));
  expect_error(2, @() packsym(ri, cs, v), e('Too many output arguments.'));
  rowsClass = e('row indices should be a full int32 or uint32 array');
  for x = {double(ri), uint8(ri), int64(ri), single(ri), ri > 0, sparse(double(ri)), 'abcd'}
    expect_error(1, @() packsym(x{1}, double(cs), 1), rowsClass);
  end
  startsClass = e('column starts should be a full int32 or uint32 array');
  for x = {double(cs), uint64(cs), single(cs), sparse(double(cs))}
    expect_error(1, @() packsym(ri, x{1}, single(v)), startsClass);
  end
  valuesClass = e('values should be a full real double array');
  for x = {single(v), uint32(v), v > 0, sparse(v), complex(v, 1)}
    expect_error(1, @() packsym(ri, uint32([]), x{1}), valuesClass);
  end
  expect_error(1, @() packsym(ri, uint32([]), v), e('column starts should hold at least one entry'));
  mismatch = e('index and value dimension mismatch');
  expect_error(1, @() packsym(ri, cs, [1 2 3]), mismatch);
  expect_error(1, @() packsym(ri, uint32([9 9]), 1), mismatch);
  starts = e('column starts should begin at 0, never decrease and end at the number of row indices');
  for x = {uint32([1 2 2 4]), uint32([0 3 2 4]), uint32([0 2 2 3]), uint32([0 2 2 5]), ...
           int32([0 -1 2 4]), uint32(1)}
    expect_error(1, @() packsym(uint32([9 9 9 9]), x{1}, v), starts);
  end
  range = e('row indices should lie between 0 and the number of columns minus 1');
  order = e('row indices should ascend within each column');
  expect_error(1, @() packsym(uint32([0 3 1 2]), cs, v), range);
  expect_error(1, @() packsym(int32([0 2 -1 2]), cs, v), range);
  expect_error(1, @() packsym(uint32([2 0 1 2]), cs, v), order);
  expect_error(1, @() packsym(uint32([0 2 2 2]), cs, v), order);
  expect_error(1, @() packsym(uint32([2 0 1 9]), cs, v), order);
end

function check(pi, ps, v, what)
  % packsym against (W + W') / 2 of the matrix that packcols builds from the same lists.
  P = numel(ps) - 1;
  S = packsym(pi, ps, v);
  W = sparse(P, P);
  if ~isempty(pi)  % else packcols returns nothing
    W = packcols(pi, ps, v, P);
  end
  R = (W + W') / 2;
  expect_equal(issparse(S) && isreal(S) && isa(S, 'double'), true, [what ': real sparse']);
  expect_equal(size(S), [P P], [what ': size']);
  % The same values where Octave keeps an entry, stored zeros where it drops one.
  [i, j, s] = find(S);
  [ri, rj, r] = find(R);
  kept = s ~= 0 | isnan(s);
  % (find gives 0-by-0 or 0-by-1 for no entries.)
  expect_equal(reshape([i(kept) j(kept)], [], 2), reshape([ri rj], [], 2), ...
               [what ': entries Octave keeps']);
  expect_equal(typecast(s(kept)(:), 'uint64'), typecast(r(:), 'uint64'), [what ': bits']);
  expect_equal(isequaln(S, R), true, [what ': equal as matrices']);
  % The union of the pattern and its transpose, all of it stored.
  U = spones(W) | spones(W');
  [ui, uj] = find(U);
  expect_equal(reshape([i j], [], 2), reshape([ui uj], [], 2), [what ': the union pattern']);
  expect_equal(nzmax(S), max(nnz(U), 1), [what ': capacity']);  % room for one at least
  expect_equal(isequaln(S, S.'), true, [what ': symmetric']);
end
