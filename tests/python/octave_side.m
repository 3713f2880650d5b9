% The Octave half of test_octave.py: loads the inputs that the test wrote, calls the modules and
% functions of the folder given first, and saves their results for the test to compare.
%   octave-cli octave_side.m MODULE_DIR INPUTS.mat RESULTS.mat
args = argv();
addpath(args{1});
load(args{2});
[index1, start1] = boxreach(r1, size1);
[index2, start2] = boxreach(r2, samp1, samp2);
weight1 = pathpeak(v1, v1, index1, start1);
weight2 = pathpeak(v2, v2, index2, start2, labels2);
W = packcols(index1, start1, weight1, prod(size1));
R1 = sidescale(S, rowFactor, colFactor);
R2 = sidescale(S, [], colFactor);
R3 = sidescale(Sc, rowFactor, colFactor);
G1 = groupsum(data, groupLabels, groupCount);
G2 = groupsum(data2, groupLabels2);
S1 = packsym(index1, start1, weight1);
S2 = packsym(index2, start2, weight2);
[A1, d1] = symscale(S1);
A2 = symscale(S2, factors2);
P1 = pixelaffinity(grey, 3, 0.04);
P2 = pixelaffinity(colour, [2 3], 0.05);
save('-v7', args{3}, 'index1', 'start1', 'index2', 'start2', 'weight1', 'weight2', 'W', ...
     'R1', 'R2', 'R3', 'G1', 'G2', 'S1', 'S2', 'A1', 'd1', 'A2', 'P1', 'P2');
