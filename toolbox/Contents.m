% pixelgraph: sparse graphs over the pixels of a 2-D grid, and image segmentation over them.
% Version 0.2.0 12-Dec-2026
%
% Segmenting images
%   pixelsegment    - Spectral segmentation of an image over its pixel graph.
%   pixelaffinity   - Symmetric affinity matrix of the pixels of an image.
%   pixelgraph_demo - Segment an image over its pixel graph and write the pictures.
%
% Modules
%   boxreach      - Window neighbour lists of the pixels of a grid, as a pair pattern.
%   pathpeak      - Path-maximum weight of every pair of a pixel pair pattern.
%   packcols      - Sparse matrix from column-compressed lists.
%   packsym       - Symmetric sparse matrix (W + W')/2 from a pair pattern and weights.
%   sidescale     - Scale the rows and columns of a sparse matrix, keeping its pattern.
%   symscale      - Scale a symmetric sparse matrix on both sides by one vector.
%   groupsum      - Sum the rows of a matrix by group labels.
%   windowop      - The normalised pixel graph as an operator, and block steps over it.
%
% Checking
%   pixelgraph_selftest - Run the documented examples of every module and report each.
%
% Building
%   build_modules       - Compile the modules with mex for this host.
%
% Pixels are numbered column by column from 0: pixel p of an M-by-N grid lies
% at row mod(p, M) and column floor(p / M). A normalised pixel graph is built as
%   W = pixelaffinity(img, radius, sigma);  % boxreach, pathpeak, packsym
%   [A, d] = symscale(W);                   % D^(-1/2) * W * D^(-1/2), d = W * 1
