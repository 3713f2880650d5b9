function graph = window_level(edges, radius, sigma)
  % The normalised window graph of an edge map (WINDOWOP): its weights, D^(-1/2) as an
  % M-by-N array, and the radius to apply it with.
  [graph.weights, graph.factors] = windowop(edges, radius, sigma);
  graph.radius = radius;
end
