function check_values(caller, img, edges)
  % The values that CALLER (pixelaffinity, pixelsegment) weighs: without an edge map (EDGES
  % empty) the image's, from which the map is computed, else the map's. NaN and Inf have no edge
  % strength and are refused with CALLER's name.
  if isempty(edges) && ~all(isfinite(img(:)))
    error([caller ':finite'], ...
          ['%s: img holds NaN or Inf values: replace them with finite values (such as ' ...
           'img(~isfinite(img)) = 0), or give an edge map with ''Edges'''], caller);
  end
  if ~isempty(edges) && ~all(isfinite(edges(:)))
    error([caller ':edgesfinite'], ...
          '%s: the edge map holds NaN or Inf values: give finite edge strengths', caller);
  end
end
