% The native form of the modules (NAME.oct) against their MEX form, against the kernel alone and
% against the built-in way, side by side in one Octave process: a 1024 x 1024 grid with radius 3
% (boxreach, pathpeak, packcols and sidescale chained on that graph) and groupsum on 2e6 x 8 data
% with 40 groups. The kernel alone (kernellimit) writes into storage created for the call and
% handed to Octave as the native form hands it, without the module's checks or boxreach's
% shrink: what a native call could cost at the least.
%
%   octave-cli --norc bench/octave/bench_native.m NATIVE_DIR BENCH_DIR OUTFILE LABEL [SIDE [RUNS]]
%
% NATIVE_DIR holds the native modules; BENCH_DIR the MEX form renamed NAME_mex.mex (so that both
% forms can be called in one process) and kernellimit.oct. OUTFILE receives one JSON object per
% line. Every time is the median of RUNS runs (default 5) in a rotating order (median_time).
addpath(fileparts(mfilename('fullpath')));
args = argv();
addpath(args{1});
addpath(args{2});
fid = fopen(args{3}, 'w');
label = args{4};
M = 1024;
if numel(args) >= 5
  M = str2double(args{5});
end
reps = 5;
if numel(args) >= 6
  reps = str2double(args{6});
end
N = M; P = M * N; rad = 3;
printf('native form, %s allocation, %d x %d grid, radius %d\n', label, M, N, rad);
printf('%-10s %10s %10s %10s %10s   %12s %12s %14s\n', 'module', 'native', 'MEX', 'kernel', ...
       'built-in', 'native/MEX', 'native/kernel', 'built-in/native');

function report(fid, label, name, t, same, reps)
  % t: native, MEX, kernel alone, built-in (NaN where not measured).
  fprintf(fid, ['{"label": "%s", "case": "%s", "native_s": %.6g, "mex_s": %.6g, ' ...
                '"kernel_s": %.6g, "builtin_s": %.6g, "same": %s, "runs": %d}\n'], label, name, ...
          t(1), t(2), t(3), t(4), merge(same, 'true', 'false'), reps);
  printf('%-10s %9.1fms %9.1fms %9.1fms %9.1fms   %12.2f %12.2f %13.1fx %s\n', name, 1e3 * t, ...
         t(1) / t(2), t(1) / t(3), t(4) / t(1), merge(same, '', 'DIFFERENT'));
end

[pairIndex, pairStart] = boxreach(rad, [M N]);
T = numel(pairIndex);
c = two_outputs(@() boxreach_mex(rad, [M N]));
b = octave_boxreach(rad, rad, M, N, [], []);
k = two_outputs(@() kernellimit(1, rad, M, N));
same = isequal(c, {pairIndex, pairStart}) && isequal(b, c) && isequal(k{1}(1:T), pairIndex);
clear c b k;
t = median_time({@() two_outputs(@() boxreach(rad, [M N])), ...
                 @() two_outputs(@() boxreach_mex(rad, [M N])), ...
                 @() two_outputs(@() kernellimit(1, rad, M, N)), ...
                 @() octave_boxreach(rad, rad, M, N, [], [])}, reps);
report(fid, label, 'boxreach', t, same, reps);

rand('seed', 42);
map = rand(M, N) - 0.1;
w = pathpeak(map, map, pairIndex, pairStart);
same = isequal(w, pathpeak_mex(map, map, pairIndex, pairStart)) && ...
       isequal(w, kernellimit(2, map, pairIndex, pairStart));
t = median_time({@() pathpeak(map, map, pairIndex, pairStart), ...
                 @() pathpeak_mex(map, map, pairIndex, pairStart), ...
                 @() kernellimit(2, map, pairIndex, pairStart)}, reps);
report(fid, label, 'pathpeak', [t NaN], same, reps);
clear map;

ii = double(pairIndex) + 1;
jj = repelem((1:P)', double(diff(pairStart)));
S = packcols(pairIndex, pairStart, w, P);
same = isequal(S, packcols_mex(pairIndex, pairStart, w, P)) && ...
       isequal(S, kernellimit(3, pairIndex, pairStart, w, P)) && ...
       same_sparse(S, sparse(ii, jj, w, P, P));
t = median_time({@() packcols(pairIndex, pairStart, w, P), ...
                 @() packcols_mex(pairIndex, pairStart, w, P), ...
                 @() kernellimit(3, pairIndex, pairStart, w, P), ...
                 @() sparse(ii, jj, w, P, P)}, reps);
report(fid, label, 'packcols', t, same, reps);
clear ii jj w pairIndex pairStart;

rf = 1 ./ (1 + rand(P, 1)); cf = 1 + rand(P, 1);
R = sidescale(S, rf, cf);
same = isequal(R, sidescale_mex(S, rf, cf)) && isequal(R, kernellimit(4, S, rf, cf)) && ...
       same_sparse(R, spdiags(rf, 0, P, P) * S * spdiags(cf, 0, P, P));
clear R;
t = median_time({@() sidescale(S, rf, cf), @() sidescale_mex(S, rf, cf), ...
                 @() kernellimit(4, S, rf, cf), ...
                 @() spdiags(rf, 0, P, P) * S * spdiags(cf, 0, P, P)}, reps);
report(fid, label, 'sidescale', t, same, reps);
clear S rf cf;

n = 2e6; G = 40;
X = randn(n, 8);
labels = randi(G, n, 1);
R = groupsum(X, labels, G);
same = isequal(R, groupsum_mex(X, labels, G)) && isequal(R, sparse(labels, 1:n, 1, G, n) * X);
t = median_time({@() groupsum(X, labels, G), @() groupsum_mex(X, labels, G), ...
                 @() sparse(labels, 1:n, 1, G, n) * X}, reps);
report(fid, label, 'groupsum', [t(1:2) NaN t(3)], same, reps);
fclose(fid);
