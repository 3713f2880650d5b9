function c = two_outputs(f)
  % Both outputs of a two-output call, in a cell.
  [a, b] = f();
  c = {a, b};
end
