% pixelsegment against its form of another commit, alternating in one Octave process, on a scene
% of five flat regions with noise (384 x 384, radius 5): both at sigma 0.04 (the other form's
% default; the labels of the two compared, best matching of segment numbers), and both at their
% defaults (the share of pixels in their region). Times are medians of REPS runs in a rotating
% order (median_time).
%
%   octave-cli --norc bench/octave/bench_segment_ab.m NEW_DIR OTHER_DIR [REPS]
%
% NEW_DIR is build/release/octave. OTHER_DIR holds the toolbox of the other commit with every
% function and module renamed NAME_main, made from a build of that commit:
%
%   mkdir -p /tmp/pg-main && git archive 75eb113 | tar -x -C /tmp/pg-main
%   (cd /tmp/pg-main/toolbox && octave-cli --norc --eval build_modules)
%   sh bench/octave/rename_main.sh /tmp/pg-main/toolbox /tmp/pg-main-ab
addpath(fileparts(mfilename('fullpath')));
args = argv();
addpath(args{1});
addpath(args{2});
reps = 3;
if numel(args) >= 3
  reps = str2double(args{3});
end
m = 384;
[c, r] = meshgrid(1:m, 1:m);
truth = ones(m);
truth((r - 120) .^ 2 + (c - 130) .^ 2 < 70 ^ 2) = 2;
truth(220:330, 200:360) = 3;
truth(30:100, 250:350) = 4;
truth(250:360, 30:150) = 5;
randn('state', 1);
img = [0.2 0.8 0.5 0.35 0.65](truth) + 0.03 * randn(m);
k = 5;
printf('pixelsegment, %d-by-%d, radius 5, k = %d, %d runs each (medians)\n', m, m, k, reps);
for sigma = {0.04, []}
  if isempty(sigma{1})
    fs = {@() pixelsegment(img, k), @() pixelsegment_main(img, k)};
    tag = 'defaults';
  else
    fs = {@() pixelsegment(img, k, 'Sigma', sigma{1}), ...
          @() pixelsegment_main(img, k, 'Sigma', sigma{1})};
    tag = sprintf('sigma %g', sigma{1});
  end
  new = fs{1}();
  old = fs{2}();
  t = median_time(fs, reps);
  printf(['%-10s  new %6.2f s  other %6.2f s  ratio %5.2f  labels agree %.2f %%  ' ...
          'in their region: new %.2f %%, other %.2f %%\n'], tag, t(1), t(2), t(2) / t(1), ...
         100 * best_match(new, old, k), 100 * best_match(new, truth, k), ...
         100 * best_match(old, truth, k));
end
