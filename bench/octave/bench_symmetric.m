% The job from an image to its normalised symmetric pixel graph, side by side in one Octave
% process: the new path (pixelaffinity: boxreach, pathpeak, packsym; then symscale) and the
% chain written with the five modules before them, which needs Octave's (W + W') / 2 after
% packcols and (A + A') / 2 after sidescale: once as the demo wrote it (every intermediate kept
% until the end) and once with every intermediate cleared as soon as it is used. All start from
% the same image and the same edge map code. Reports the median time of each, the ratios, and
% the peak memory of each (the process's high-water mark VmHWM, reset before the run, less the
% resident size before it); checks that issymmetric holds for the new result and that
% eigs(A, k, 'la') takes it as it is (the symmetric solver; a few iterations, since only its
% acceptance is in question), where the chain's A before (A + A') / 2 is refused.
%
%   octave-cli --norc bench/octave/bench_symmetric.m MODDIR OUTFILE LABEL [REPS]
%
% MODDIR holds the built modules and the toolbox functions (make octave); OUTFILE receives one
% JSON object. The runs alternate between the two ways, in a rotating order.
1;

function kib = status_kib(field)
  text = fileread('/proc/self/status');
  kib = str2double(regexp(text, [field ':\s*(\d+)'], 'tokens', 'once'){1});
end

function reset_peak()
  % Writing 5 to clear_refs resets VmHWM to the resident size now.
  fid = fopen('/proc/self/clear_refs', 'w');
  fputs(fid, '5');
  fclose(fid);
end

function img = photo_like(M, N)
  % Flat regions of a Voronoi partition with shading, a textured band and sensor noise, in
  % colour: edges of every strength, as in a photograph.
  state = {rand('state'), randn('state')};
  rand('state', 2026);
  randn('state', 2026);
  [x, y] = meshgrid(1:N, 1:M);
  seeds = [rand(48, 1) * M, rand(48, 1) * N];
  nearest = inf(M, N);
  region = ones(M, N);
  for k = 1:rows(seeds)
    d = (y - seeds(k, 1)) .^ 2 + (x - seeds(k, 2)) .^ 2;
    region(d < nearest) = k;
    nearest = min(nearest, d);
  end
  colours = rand(rows(seeds), 3);
  band = y > 0.7 * M & y < 0.8 * M;
  img = zeros(M, N, 3);
  for c = 1:3
    channel = reshape(colours(region(:), c), M, N) + 0.15 * sin(x / 37 + c) .* cos(y / 53);
    channel(band) += 0.1 * sin(x(band) / 2);
    img(:, :, c) = channel + 0.02 * randn(M, N);
  end
  rand('state', state{1});
  randn('state', state{2});
end

function edges = sobel_edges(img)
  % The edge map of pixelaffinity (toolbox/private/sobel_edges.m), for the chain.
  [M, N, C] = size(img);
  edges = zeros(M, N);
  sx = [1 0 -1; 2 0 -2; 1 0 -1];
  for c = 1:C
    x = img(:, :, c);
    x = x([1 1:M M], [1 1:N N]);
    gx = conv2(x, sx, 'valid');
    gy = conv2(x, sx', 'valid');
    edges = max(edges, sqrt(gx .^ 2 + gy .^ 2));
  end
  edges = edges / max(edges(:));
end

function A = demo_chain(img, radius, sigma)
  % The five modules as the demo used them, every intermediate kept to the end.
  [M, N, ~] = size(img);
  P = M * N;
  edges = sobel_edges(img);
  [pairIndex, pairStart] = boxreach(radius, [M N]);
  peak = pathpeak(edges, edges, pairIndex, pairStart);
  affinity = exp(-peak / sigma);
  W = packcols(pairIndex, pairStart, affinity, P);
  W = (W + W') / 2;
  d = full(sum(W, 2));
  s = 1 ./ sqrt(d);
  A = sidescale(W, s, s);
  A = (A + A') / 2;
end

function A = chain(img, radius, sigma)
  % The same, each intermediate cleared as soon as it is used.
  [M, N, ~] = size(img);
  edges = sobel_edges(img);
  [pairIndex, pairStart] = boxreach(radius, [M N]);
  w = pathpeak(edges, edges, pairIndex, pairStart);
  W = packcols(pairIndex, pairStart, exp(-w / sigma), M * N);
  clear pairIndex w;
  W = (W + W') / 2;
  d = full(sum(W, 2));
  s = 1 ./ sqrt(d);
  A = sidescale(W, s, s);
  clear W;
  A = (A + A') / 2;
end

function t = ifelse_text(c, a, b)
  if c
    t = a;
  else
    t = b;
  end
end

function A = new_path(img, radius, sigma)
  [A, ~] = symscale(pixelaffinity(img, radius, sigma));
end

function [seconds, peak] = run_once(f, img, radius, sigma)
  before = status_kib('VmRSS');
  reset_peak();
  tic;
  A = f(img, radius, sigma);
  seconds = toc;
  peak = (status_kib('VmHWM') - before) * 1024;
  clear A;
end

args = argv();
moddir = args{1};
outfile = args{2};
label = args{3};
reps = 5;
if numel(args) >= 4
  reps = str2double(args{4});
end
addpath(moddir);
M = 512;
N = 512;
radius = 5;
sigma = 0.04;
img = photo_like(M, N);
[pairIndex, ~] = boxreach(radius, [M N]);
pairs = numel(pairIndex);
clear pairIndex;
printf('%s: %d-by-%d photo-like image, radius %d, %d pairs; %d runs each\n', label, M, N, ...
       radius, pairs, reps);

% The results, once: the same matrix up to rounding; the new one symmetric bit for bit, and
% taken by eigs' symmetric solver as it is.
Anew = new_path(img, radius, sigma);
Aold = chain(img, radius, sigma);
difference = full(max(max(abs(Anew - Aold))));
clear Aold;
symmetric = issymmetric(Anew);
eigsOpts = struct('tol', 1e-3, 'maxit', 5, 'disp', 0);
function message = eigs_says(A, opts)
  % '' when eigs(A, 6, 'la') runs (converged or not in the few iterations allowed), else why not.
  message = '';
  state = warning('off', 'all');
  try
    eigs(A, 6, 'la', opts);
  catch err
    message = err.message;
  end
  warning(state);
end
eigsNew = eigs_says(Anew, eigsOpts);
clear Anew;
% The chain's A before its last step, for comparison.
edges = sobel_edges(img);
[pairIndex, pairStart] = boxreach(radius, [M N]);
w = pathpeak(edges, edges, pairIndex, pairStart);
W = packcols(pairIndex, pairStart, exp(-w / sigma), M * N);
clear pairIndex pairStart w;
W = (W + W') / 2;
s = 1 ./ sqrt(full(sum(W, 2)));
eigsChain = eigs_says(sidescale(W, s, s), eigsOpts);
clear W s;

names = {'chain as the demo wrote it', 'chain, intermediates cleared', ...
         'new path (pixelaffinity, symscale)'};
ways = {@demo_chain, @chain, @new_path};
times = zeros(reps, 3);
peaks = zeros(reps, 3);
for r = 1:reps
  for k = circshift(1:3, [0, 1 - r])
    [times(r, k), peaks(r, k)] = run_once(ways{k}, img, radius, sigma);
  end
end
t = median(times, 1);
p = median(peaks, 1);
for k = 1:3
  printf('  %-36s %6.2f s  peak %7.1f MiB  %5.1f bytes/pair\n', names{k}, t(k), p(k) / 2^20, ...
         p(k) / pairs);
end
printf('  new path: %.2fx and %.2fx faster; peak memory %.2f and %.2f of the chains''\n', ...
       t(1) / t(3), t(2) / t(3), p(3) / p(1), p(3) / p(2));
printf('  new result: issymmetric %d; eigs(A, 6, ''la'') %s; largest |new - chain| %.3g\n', ...
       symmetric, ifelse_text(isempty(eigsNew), 'takes it', ['refuses it: ' eigsNew]), difference);
printf('  chain without (A + A'')/2: eigs(A, 6, ''la'') %s\n', ...
       ifelse_text(isempty(eigsChain), 'takes it', ['refuses it: "' eigsChain '"']));
fid = fopen(outfile, 'w');
fprintf(fid, ['{"label": "%s", "grid": %d, "radius": %d, "pairs": %d, "runs": %d, ' ...
              '"demo_chain_s": %.4f, "chain_s": %.4f, "new_s": %.4f, ' ...
              '"demo_chain_peak_bytes": %.0f, "chain_peak_bytes": %.0f, "new_peak_bytes": %.0f, ' ...
              '"issymmetric": %s, "eigs_la_takes_new": %s, "eigs_la_takes_unsymmetrised_chain": %s, ' ...
              '"max_difference": %.3g}\n'], label, M, radius, pairs, reps, t, p, ...
        mat2str(symmetric), mat2str(isempty(eigsNew)), mat2str(isempty(eigsChain)), difference);
fclose(fid);
exit(~(symmetric && isempty(eigsNew)));
