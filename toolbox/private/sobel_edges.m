function edges = sobel_edges(img)
  % The Sobel gradient magnitude with replicated borders (so the border of the image is no
  % edge), the largest over the channels, divided by its maximum.
  [M, N, C] = size(img);
  edges = zeros(M, N);
  sx = [1 0 -1; 2 0 -2; 1 0 -1];
  for c = 1:C
    x = double(img(:, :, c));
    x = x([1 1:M M], [1 1:N N]);
    gx = conv2(x, sx, 'valid');
    gy = conv2(x, sx', 'valid');
    edges = max(edges, sqrt(gx .^ 2 + gy .^ 2));
  end
  top = max(edges(:));
  if top > 0
    edges = edges / top;
  end
end
