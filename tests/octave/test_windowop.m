function test_windowop()
  % windowop inside Octave: the weighing against symscale (pixelaffinity (...)) on the edge map,
  % the product against the normalised matrix, the dense steps against Octave's products, every
  % error text in its order.
  rand('seed', 22);
  for trial = 1:3
    m = [2 9 23](trial);
    n = [3 14 11](trial);
    radius = {1, [2 3], [4 1]}{trial};
    e = rand(m, n);
    what = sprintf('grid %d-by-%d', m, n);
    [w, f, d] = windowop(e, radius, 0.1);
    W = pixelaffinity(zeros(m, n), radius, 0.1, 'Edges', e);
    [A, dd] = symscale(W);
    expect_equal(class(w), 'single', [what ': weights single']);
    expect_equal(size(w), [radius(1) + radius(end) * (2 * radius(1) + 1), m * n], [what ': H-by-P']);
    expect_equal(abs(d(:) - dd) < 1e-5 * dd, true(m * n, 1), [what ': degrees']);
    expect_equal(abs(f(:) - 1 ./ sqrt(dd)) < 1e-5, true(m * n, 1), [what ': factors']);
    X = randn(4, m * n);
    Y = windowop(w, f, radius, X);
    expect_equal(max(abs(Y(:) - reshape((A * X')', [], 1))) < 1e-5, true, [what ': A * X']);
  end
  A = randn(6, 50);
  B = randn(3, 50);
  T = randn(2, 6);
  expect_equal(max(max(abs(windowop(A, B) - A * B'))) < 1e-12, true, 'A * B''');
  expect_equal(max(max(abs(windowop(T, A) - T * A))) < 1e-12, true, 'T * A');

  % Errors, in the order the checks run.
  t = @(s) ['windowop: ' s];
  e = rand(5, 7);
  [w, f] = windowop(e, 1, 0.1);
  x = ones(1, 35);
  expect_error(1, @() windowop(e), t('Two, three or four input arguments required'));
  expect_error(1, @() windowop(e, 1, 1, 1, 1), t('Two, three or four input arguments required'));
  try
    [a, b, c, d] = windowop(e, 1, 0.1);
    error('four outputs: expected an error');
  catch err
    expect_equal(err.message, t('Too many output arguments.'), 'four outputs');
  end
  expect_error(2, @() windowop(w, f, 1, x), t('Too many output arguments.'));
  for bad = {single(e), sparse(e), e * 1i, int8(e)}
    expect_error(1, @() windowop(bad{1}, 1, 0.1), t('edges should be a real full double M-by-N array'));
  end
  for bad = {0, 1.5, [1 1 1], -1, 'a'}
    expect_error(1, @() windowop(e, bad{1}, 0.1), t('radius should be a positive integer or two of them'));
  end
  expect_error(1, @() windowop(e, [22 1], 0), t('a row radius above 21 is not weighed here (use pixelaffinity)'));
  for bad = {0, Inf, NaN, [1 2], single(1)}
    expect_error(1, @() windowop(e, 1, bad{1}), t('sigma should be a positive finite double scalar'));
  end
  expect_error(1, @() windowop(zeros(0, 3), 1, 0.1), t('the grid has more than 2^31 - 1 pixels or pairs a column'));
  expect_error(1, @() windowop(double(w), f, 1, x), t('weights should be the single H-by-P array that weighing returned'));
  expect_error(1, @() windowop(w, f, 2, x), t('weights should be the single H-by-P array that weighing returned'));
  expect_error(1, @() windowop(w, single(f), 1, x), t('factors should be the M-by-N double array that weighing returned'));
  expect_error(1, @() windowop(w, f, 1, ones(1, 34)), t('X should be a real full double array of M*N columns'));
  expect_error(1, @() windowop(single(A), B), t('A and B should be real full double arrays'));
  expect_error(1, @() windowop(ones(2, 3), ones(2)), t('A * B'' needs as many columns in B as in A, A * B as many rows'));
end
