function share = best_match(a, b, k)
  % The share of pixels whose segment numbers agree under the best matching of a's numbers
  % (1 to k) to b's.
  best = 0;
  for p = perms(1:k)'
    best = max(best, mean(p(a(:)) == b(:)));
  end
  share = best;
end
