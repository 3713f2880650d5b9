function test_symscale()
  % symscale inside Octave: its three forms against Octave's own products and sums, bit for bit;
  % symmetry kept bit for bit; zero degrees; every error text in its order.
  rand('seed', 15);
  for trial = 1:4
    n = [1 7 40 120](trial);
    W = sprand(n, n, 0.2) * 10 .^ randi([-3 3]);
    W = W + W';
    what = sprintf('random %d', trial);
    [i, j, w] = find(W);
    d = full(W * ones(n, 1));

    s = rand(n, 1) + 0.1;
    A = symscale(W, s);
    expect_equal(A, sparse(i, j, (s(i) .* s(j)) .* w, n, n), [what ': A = symscale(W, s)']);
    expect_equal(A, A.', [what ': symmetric']);
    expect_equal(issymmetric(A), true, [what ': issymmetric']);
    [A2, d2] = symscale(W, s');
    expect_equal(A2, A, [what ': s as a row']);
    expect_equal(d2, d, [what ': degrees as W * ones(n, 1)']);
    expect_equal(d2, full(sum(W, 2)), [what ': degrees as sum(W, 2)']);

    [N, dn] = symscale(W);
    f = 1 ./ sqrt(d);
    f(d == 0) = 0;
    expect_equal(dn, d, [what ': degrees of the normalisation']);
    expect_equal(N, sparse(i, j, (f(i) .* f(j)) .* w, n, n), [what ': normalised']);
    expect_equal(N, N.', [what ': normalised, symmetric']);
    expect_equal(symscale(W), N, [what ': one output']);
    % The pattern, stored zeros included, is kept.
    [ni, nj] = find(spones(N) | spones(W));
    expect_equal([ni nj], [i j], [what ': pattern']);
  end

  % sidescale's order, row factor first, leaves a last-bit asymmetry that symscale does not.
  W = sparse([0 3; 3 0]);
  s = [0.7; 0.9];
  R = sidescale(W, s, s);
  expect_equal(R(1, 2) == R(2, 1), false, 'sidescale is not symmetric here');
  A = symscale(W, s);
  expect_equal(A(1, 2) == A(2, 1), true, 'symscale is');

  % eigs takes the normalised matrix of a pixel graph as it is.
  img = rand(12, 10);
  [pi, ps] = boxreach(2, size(img));
  w = pathpeak(img, img, pi, ps);
  [A, d] = symscale(packsym(pi, ps, exp(-w / 0.2)));
  opts.tol = 1e-10;
  e = eigs(A, 3, 'la', opts);
  expect_equal(abs(e(1) - 1) < 1e-8, true, 'largest eigenvalue 1');

  % A row without weight gets the factor 0; its stored entry is kept.
  W = packcols(uint32([0 1 0 1 2]), uint32([0 2 4 5]), [2 2 2 2 0], 3);
  [A, d] = symscale(W);
  expect_equal(d, [4; 4; 0], 'zero degree');
  expect_equal(full(A), [0.5 0.5 0; 0.5 0.5 0; 0 0 0], 'zero degree: values');
  expect_equal(nnz(A), 5, 'zero degree: pattern');
  [A, d] = symscale(sparse(0, 0));
  expect_equal(size(A), [0 0], 'empty');
  expect_equal(size(d), [0 1], 'empty degrees');
  symscale(W, [1 1 1]);
  expect_equal(ans, W, 'no output: slot 0 still filled');

  % Errors, in the order the checks run.
  e = @(t) ['symscale: ' t];
  W = speye(3);
  expect_error(1, @() symscale(), e('One or two input arguments required'));
  expect_error(3, @() symscale(W, 1, 1), e('One or two input arguments required'));
  expect_error(3, @() symscale(W), e('Too many output arguments.'));
  expect_error(1, @() symscale(eye(3), 1), e('W should be a sparse matrix'));
  for x = {W > 0, W * 1i}
    expect_error(1, @() symscale(x{1}, 1), e('W should be a real double matrix'));
  end
  expect_error(1, @() symscale(sparse(2, 3), 1), e('W should be square'));
  for x = {single([1 1 1]), sparse([1 1 1]), [1 1 1] * 1i, int32([1 1 1]), 'abc', true(1, 3)}
    expect_error(1, @() symscale(W, x{1}), e('s should be a full real double array'));
  end
  for x = {1, [1 1], ones(2, 2), []}
    expect_error(1, @() symscale(W, x{1}), e('s should have one element per column of W'));
  end
  bad = e('every degree should be finite and nonnegative');
  expect_error(1, @() symscale(sparse([0 -1; -1 0])), bad);
  expect_error(2, @() symscale(sparse([NaN 1; 1 0])), bad);
  expect_error(1, @() symscale(sparse([realmax realmax; realmax 0])), bad);
  expect_error(1, @() symscale(sparse([Inf 0; 0 1])), bad);
end
