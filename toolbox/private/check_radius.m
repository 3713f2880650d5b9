function radius = check_radius(caller, radius)
  % A window radius that CALLER (pixelaffinity, pixelsegment) takes, as a row of doubles: a
  % positive integer, or two of them (rows, columns). Anything else is refused with CALLER's name.
  if ~isnumeric(radius) || ~isreal(radius) || ~any(numel(radius) == [1 2]) || ...
     any(radius ~= fix(radius)) || any(radius < 1) || any(~isfinite(radius))
    error([caller ':radius'], '%s: radius should be a positive integer or two of them', caller);
  end
  radius = double(radius(:)');
end
