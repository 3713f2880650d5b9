function t = median_time(fs, reps)
  % The median time of each of fs, a cell of function handles that each return one value, over
  % reps runs. Each run starts with another case, so that none always follows the same
  % allocations, and a result is freed outside its timing.
  ts = zeros(reps, numel(fs));
  for r = 1:reps
    for k = circshift(1:numel(fs), [0, 1 - r])
      f = fs{k};
      tic;
      v = f();
      ts(r, k) = toc;
      clear v;
    end
  end
  t = median(ts, 1);
end
