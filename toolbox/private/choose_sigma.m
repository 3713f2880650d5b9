function [sigma, ratio, shape] = choose_sigma(edges, k, radius)
  % The largest of 0.5, 0.5 / 1.4, 0.5 / 1.4^2, ... (15 values, down to about 0.004) whose
  % graph, on the edge map pooled to at most 16384 pixels, shows a clear gap after the k-th
  % eigenvalue of I - A: the (k+1)-th at least 5 times the k-th; where none does, the one whose
  % ratio is largest. ratio is that of the sigma chosen, shape the pooled map's size.
  maps = pooled_levels(edges);
  coarse = maps{end};
  shape = size(coarse);
  sigma = 0.5;
  ratio = -1;
  for s = 0.5 ./ 1.4 .^ (0:14)
    lambda = window_lanczos(window_level(coarse, radius, s), min(k + 1, numel(coarse) - 1), 1e-4);
    mu = max(1 - lambda, 0);
    if k == 1 || numel(mu) <= k || mu(k) <= 0
      r = Inf;
    else
      r = mu(k + 1) / mu(k);
    end
    if r > ratio
      sigma = s;
      ratio = r;
    end
    if r >= 5
      sigma = s;
      break;
    end
  end
end
