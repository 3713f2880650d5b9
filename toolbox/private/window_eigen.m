function [V, lambda, factors, report] = window_eigen(edges, k, radius, sigma, tol)
  % The k leading eigenvectors V of the normalised graph A = D^(-1/2) W D^(-1/2) of the edge map
  % (one pixel a row), their eigenvalues (largest first) and D^(-1/2), through WINDOWOP: on the
  % map pooled to at most COARSEST pixels by Lanczos (eigs), then on each finer map from the
  % coarser one's vectors, interpolated, by a block method to the residual tol (ten times tol on
  % the levels before the last). report holds one line a level for 'Verbose'.
  maps = pooled_levels(edges);
  block = k + max(2, floor(k / 2));  % vectors beyond k speed the k-th up
  coarse = window_level(maps{end}, radius, sigma);
  [lambda, X] = window_lanczos(coarse, min(block, numel(coarse.factors) - 1), 1e-8);
  report = {sprintf('coarsest %d-by-%d pixels, Lanczos: eigenvalues %.4g to %.4g', ...
                    size(maps{end}), lambda(1), lambda(min(k, end)))};
  for level = numel(maps) - 1:-1:1
    graph = window_level(maps{level}, radius, sigma);
    start = prolonged(X, coarse, graph);
    clear X coarse;
    levelTol = tol * (1 + 9 * (level > 1));
    % The last level converges the k vectors asked for, the others the whole block.
    wanted = block + (k - block) * (level == 1);
    [lambda, X, residual, products] = block_iteration(graph, start, wanted, levelTol, 1000);
    report{end + 1} = sprintf(['%d-by-%d pixels, %d products of %d vectors, eigenvalues ' ...
                               '%.4g to %.4g, residuals at most %.2g'], size(maps{level}), ...
                              products, size(start, 1), lambda(1), lambda(min(k, end)), ...
                              max(residual(1:min(k, end))));
    coarse = graph;
  end
  V = X(1:k, :)';
  lambda = lambda(1:k);
  factors = coarse.factors(:);
end

function start = prolonged(X, coarse, fine)
  % The coarse vectors as a start on the fine grid: D^(-1/2) X constant over the 2-by-2 pixels
  % of each coarse pixel, times the fine D^(1/2).
  [mc, nc] = size(coarse.factors);
  [m, n] = size(fine.factors);
  b = size(X, 1);
  general = reshape(X .* coarse.factors(:)', b, mc, nc);
  start = reshape(general(:, ceil((1:m) / 2), ceil((1:n) / 2)), b, m * n) ./ fine.factors(:)';
end

function [lambda, X, norms, products] = block_iteration(graph, X, k, tol, most)
  % The leading eigenpairs of A from the start block X (one vector a row), largest first: each
  % step the Rayleigh-Ritz projection on the block, its residuals and the step before, until the
  % residual norms of the first k unit vectors are at most tol or most products are applied.
  b = size(X, 1);
  apply = @(Y) windowop(graph.weights, graph.factors, graph.radius, Y);
  AX = apply(X);
  products = 1;
  [lambda, C] = projection(windowop(X, X), windowop(X, AX), b);
  X = windowop(C', X);
  AX = windowop(C', AX);
  D = [];
  AD = [];
  while true
    R = AX - lambda .* X;
    norms = sqrt(sum(R .^ 2, 2));
    if max(norms(1:k)) <= tol || products >= most
      return;
    end
    R = R ./ max(norms, realmin);
    AR = apply(R);
    products = products + 1;
    S = [X; R; D];
    AS = [AX; AR; AD];
    clear R AR;
    [lambda, C] = projection(windowop(S, S), windowop(S, AS), b);
    % The new block, and the step to it: its part along the residuals and the step before.
    both = [C, [zeros(b); C(b + 1:end, :)]]';
    XD = windowop(both, S);
    clear S;
    AXD = windowop(both, AS);
    clear AS;
    X = XD(1:b, :);
    AX = AXD(1:b, :);
    % Each step scaled to unit length, so that the projection's matrices stay well scaled.
    scale = 1 ./ max(sqrt(sum(XD(b + 1:end, :) .^ 2, 2)), realmin);
    D = XD(b + 1:end, :) .* scale;
    AD = AXD(b + 1:end, :) .* scale;
    clear XD AXD;
  end
end

function [lambda, C] = projection(G, H, wanted)
  % The wanted leading eigenpairs of the pencil (H, G) of a block's Gram matrices, over the
  % directions that G does not find dependent.
  d = 1 ./ sqrt(max(diag(G), realmin));
  G = G .* (d * d');
  H = H .* (d * d');
  [U, g] = eig((G + G') / 2);
  g = diag(g);
  kept = g > 1e-12 * max(g);
  T = U(:, kept) ./ sqrt(g(kept))';
  [Y, L] = eig(T' * ((H + H') / 2) * T);
  [lambda, order] = sort(diag(L), 'descend');
  lambda = lambda(1:wanted);
  C = (T * Y(:, order(1:wanted))) .* d;
end
