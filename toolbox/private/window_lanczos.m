function [lambda, X] = window_lanczos(graph, count, tol)
  % The count leading eigenpairs of a small graph, largest first; X one vector a row.
  P = numel(graph.factors);
  if count >= P - 1
    [U, L] = eig(full(windowop(graph.weights, graph.factors, graph.radius, eye(P))));
    U = U'; L = diag(L);
  else
    opts = struct('issym', true, 'tol', tol, 'maxit', 5000, 'disp', 0, ...
                  'p', min(P, max(2 * count + 1, 20)), 'v0', mod((1:P)' * 0.6180339887498949, 1));
    apply = @(x) windowop(graph.weights, graph.factors, graph.radius, x')';
    [U, L] = eigs(apply, P, count, 'la', opts);
    U = U'; L = diag(L);
  end
  [lambda, order] = sort(L, 'descend');
  lambda = lambda(1:count);
  X = U(order(1:count), :);
end
