% pathpeak against another build of itself, alternating in one Octave process: boxreach's patterns
% on a map of rand(M, N), without and with labels in 16 x 16 blocks. Both give the same weights
% (checked before timing); the times are medians of 9 runs in a rotating order (median_time).
%
%   octave-cli --norc bench/octave/bench_pathpeak_ab.m NEW_DIR OTHER_DIR OTHER_NAME
%
% NEW_DIR holds pathpeak and boxreach (build/release/octave-native); OTHER_DIR holds the other
% build under the name OTHER_NAME. To build pathpeak of commit REV as pathpeak_rev.oct in DIR, as
% cmake/octave.cmake builds the native form (HOST: build/release/octave-native/obj/host.o, mx.o
% and pages.o), from a checkout of REV in DIR/tree (git worktree add DIR/tree REV):
%
%   F='-std=c++17 -O2 -ffp-contract=off -fvisibility=hidden'
%   for k in DIR/tree/kernels/pathpeak*.cpp; do
%     CXXFLAGS=$F mkoctfile -c -IDIR/tree/kernels -o DIR/kernel_$(basename $k .cpp).o $k
%   done
%   CXXFLAGS=$F mkoctfile -iquote hostlayer/include -IDIR/tree/common -IDIR/tree/kernels \
%     -Ioctave -DNATIVE_MODULE=pathpeak_rev -o DIR/pathpeak_rev.oct octave/entry.cpp \
%     DIR/tree/modules/pathpeak.cpp DIR/kernel_*.o HOST
%
% A REV from before kernels/ (gateway and kernel in one file, such as 75eb113) has no kernel to
% compile apart: its modules/pathpeak.cpp, modules/kernels.h and common/frame.h copied into DIR
% take the place of the last command's sources and include folders.
addpath(fileparts(mfilename('fullpath')));
args = argv();
addpath(args{1});
addpath(args{2});
other = str2func(args{3});
% rows, columns, radius, labels
cases = [512 512 5 0; 512 512 10 0; 1024 1024 3 0; 1024 1024 1 1; 1024 1024 3 1];
for c = 1:rows(cases)
  m = cases(c, 1);
  n = cases(c, 2);
  r = cases(c, 3);
  rand('seed', 1);
  v = rand(m, n);
  [pairIndex, pairStart] = boxreach(r, [m n]);
  labels = [];
  tag = '';
  if cases(c, 4)
    [rr, cc] = ndgrid(0:m-1, 0:n-1);
    labels = 1 + floor(rr / 16) + floor(cc / 16) * ceil(m / 16);
    tag = ', labels';
  end
  if ~isequal(pathpeak(v, v, pairIndex, pairStart, labels), ...
              other(v, v, pairIndex, pairStart, labels))
    error('bench_pathpeak_ab: the two builds differ on case %d', c);
  end
  t = median_time({@() pathpeak(v, v, pairIndex, pairStart, labels), ...
                   @() other(v, v, pairIndex, pairStart, labels)}, 9);
  printf('%d x %d, radius %d%s, %d pairs: pathpeak %.1f ms, %s %.1f ms, %s / pathpeak %.2f\n', ...
         m, n, r, tag, numel(pairIndex), 1000 * t(1), ...
         args{3}, 1000 * t(2), args{3}, t(2) / t(1));
end

