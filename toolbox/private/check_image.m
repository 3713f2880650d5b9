function [M, N, C] = check_image(caller, img)
  % The size of an image that CALLER (pixelaffinity, pixelsegment) takes: a real full numeric or
  % logical M-by-N or M-by-N-by-C array of at least 2-by-2 pixels. Anything else is refused with
  % CALLER's name.
  if ~(isnumeric(img) || islogical(img)) || ~isreal(img) || issparse(img)
    error([caller ':image'], '%s: img should be a real full numeric or logical image', caller);
  end
  [M, N, C] = size(img);
  if ndims(img) > 3 || M < 2 || N < 2
    error([caller ':shape'], ...
          ['%s: img is %s: give the image itself, an M-by-N or M-by-N-by-C array of at least ' ...
           '2-by-2 pixels (not its size or a vector)'], caller, mat2str(size(img)));
  end
end
