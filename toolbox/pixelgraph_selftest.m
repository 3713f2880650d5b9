function failed = pixelgraph_selftest()
%PIXELGRAPH_SELFTEST  Run the documented examples of every module and report each.
%   PIXELGRAPH_SELFTEST calls the modules found on the path (boxreach,
%   pathpeak, packcols, packsym, sidescale, symscale, groupsum, windowop) with the examples of
%   their help
%   and of the README, the pixel graph of Contents.m and one refused call per
%   module, and compares every result with the documented one exactly: class,
%   size, sparsity, values, and for sparse results the stored pattern and the
%   capacity (nzmax). It prints where each module was found, PASS or FAIL
%   for every check, and a last line "N passed, M failed". When a check
%   failed it then stops with an error, so a script or a shell command sees
%   the failure:
%     octave --eval pixelgraph_selftest
%     matlab -batch pixelgraph_selftest
%
%   FAILED = PIXELGRAPH_SELFTEST returns the number of failed checks instead
%   of stopping with an error.
%
%   Run it after building the modules (BUILD_MODULES, make octave) or
%   installing them (pkg install), with the modules on the path.
%
%   See also BOXREACH, PATHPEAK, PACKCOLS, PACKSYM, SIDESCALE, SYMSCALE, GROUPSUM,
%   WINDOWOP, BUILD_MODULES.

  modules = {'boxreach', 'pathpeak', 'packcols', 'packsym', 'sidescale', 'symscale', 'groupsum', ...
             'windowop'};
  fprintf('pixelgraph_selftest: %s modules\n', mexext());
  for k = 1:numel(modules)
    if isModule(modules{k})
      found = which(modules{k});
    elseif isempty(which(modules{k}))
      found = 'not found on the path';
    else
      found = ['not built: the path has ' which(modules{k})];
    end
    fprintf('  %-10s %s\n', modules{k}, found);
  end

  checks = {
    'boxreach', 'boxreach(1, [3 2]): pairStart and the pairs of pixel 0', @boxreachGrid
    'boxreach', 'boxreach(1, [3 2], samp2): pairStart with a mask', @boxreachMasked
    'boxreach', 'boxreach(1) refused', @() refused('boxreach', 'Two input arguments required', 1)
    'pathpeak', 'pathpeak(v, v, pairIndex, pairStart)', @pathpeakPairs
    'pathpeak', 'pathpeak with a label mask', @pathpeakMasked
    'pathpeak boxreach', 'pathpeak over the pattern of boxreach', @pathpeakPattern
    'pathpeak', 'pathpeak(1, 1, 1) refused', ...
      @() refused('pathpeak', 'Four input arguments required', 1, 1, 1)
    'packcols', 'packcols: a 3-by-3 sparse matrix', @packcolsMatrix
    'packcols boxreach', 'packcols over the pattern of boxreach', @packcolsPattern
    'packcols', 'packcols with empty lists returns nothing', @packcolsEmpty
    'packcols', 'packcols(1, 2, 3) refused', ...
      @() refused('packcols', 'Four input arguments required', 1, 2, 3)
    'sidescale', 'sidescale on both sides', @() sidescaleCase([10; 100], [2 5], [20 0; 400 1500])
    'sidescale', 'sidescale on the rows', @() sidescaleCase([10; 100], [], [10 0; 200 300])
    'sidescale', 'sidescale on the columns', @() sidescaleCase([], [2 5], [2 0; 4 15])
    'sidescale', 'sidescale of a full matrix refused', ...
      @() refused('sidescale', 'Input argument #1 must be of type sparse', [1 0; 2 3], [], [])
    'packsym', 'packsym: (W + W'')/2 of a pattern', @packsymMatrix
    'packsym boxreach', 'packsym keeps the symmetric pattern of boxreach', @packsymPattern
    'packsym', 'packsym(1, 2) refused', @() refused('packsym', 'Three input arguments required', 1, 2)
    'symscale', 'symscale: the normalisation and the degrees', @symscaleNormalised
    'symscale', 'symscale by a factor vector', ...
      @() same(symscale(sparse([0 1 0; 1 3 0; 0 0 16]), [2 1 1]), ...
               sparse([0 2 0; 2 3 0; 0 0 16]), 4)
    'symscale', 'symscale of a full matrix refused', ...
      @() refused('symscale', 'W should be a sparse matrix', eye(2))
    'groupsum', 'groupsum with a group count', ...
      @() same(groupsum([1 10; 2 20; 3 30], [2 1 2], 2), [2 20; 4 40])
    'groupsum', 'groupsum with the default group count', ...
      @() same(groupsum([1 2 3; 4 5 6], [2 1]), [4 5 6; 1 2 3; 0 0 0])
    'groupsum', 'groupsum with a label beyond the group count refused', ...
      @() refused('groupsum', 'Labels should lie between 1 and the group count.', ones(2), [1 3])
    'boxreach pathpeak packcols sidescale', 'pixel graph: boxreach, pathpeak, packcols, sidescale', ...
      @pixelGraph
    'windowop', 'windowop: a dense step', @() same(windowop([1 2; 3 4], [1 0; 0 1]), [1 2; 3 4])
    'windowop', 'windowop: weights of an edge map', @windowopWeights
    'windowop', 'windowop(1) refused', ...
      @() refused('windowop', 'Two, three or four input arguments required', 1)
  };

  passed = 0;
  failed = 0;
  for k = 1:size(checks, 1)
    what = checks{k, 2};
    needs = strsplit(checks{k, 1}, ' ');
    missing = needs(~cellfun(@isModule, needs));
    if isempty(missing)
      problem = runCheck(checks{k, 3});
    else
      problem = sprintf('no module %s on the path', strjoin(missing, ', '));
    end
    if isempty(problem)
      passed = passed + 1;
      fprintf('PASS %s\n', what);
    else
      failed = failed + 1;
      fprintf('FAIL %s: %s\n', what, problem);
    end
  end
  fprintf('%d passed, %d failed\n', passed, failed);
  if nargout == 0
    if failed > 0
      error('pixelgraph_selftest:failed', 'pixelgraph_selftest: %d of %d checks failed', ...
            failed, passed + failed);
    end
    clear failed;
  end
end

function found = isModule(name)
  % A MEX file of that name comes first on the path (not only its help file).
  found = exist(name) == 3; %#ok<EXIST>
end

function problem = runCheck(check)
  % A check returns '' or what differs; an error in it is a failure too.
  try
    problem = check();
  catch err
    problem = ['error: ' err.message];
  end
end

function problem = same(got, want, capacity)
  % Exactly the documented result: class, size, sparsity, values (NaN equal to NaN), and for a
  % sparse result the positions of its entries that are not zero and, when given, its capacity.
  problem = '';
  if ~strcmp(class(got), class(want))
    problem = sprintf('class %s, expected %s', class(got), class(want));
  elseif ~isequal(size(got), size(want))
    problem = sprintf('size %s, expected %s', mat2str(size(got)), mat2str(size(want)));
  elseif issparse(got) ~= issparse(want)
    problem = sprintf('issparse is %d, expected %d', issparse(got), issparse(want));
  elseif ~isequaln(full(got), full(want))
    if numel(want) <= 12
      problem = sprintf('values %s, expected %s', mat2str(full(got)), mat2str(full(want)));
    else
      differ = find(full(got(:)) ~= full(want(:)) & ~(isnan(full(got(:))) & isnan(full(want(:)))));
      problem = sprintf('%d of %d values differ, the first at index %d: %.17g, expected %.17g', ...
                        numel(differ), numel(want), differ(1), full(got(differ(1))), ...
                        full(want(differ(1))));
    end
  elseif issparse(want)
    [i, j] = find(got);
    [wi, wj] = find(want);
    if ~isequal([i j], [wi wj])
      problem = 'stored pattern differs';
    elseif nargin > 2 && nzmax(got) ~= capacity
      problem = sprintf('nzmax %d, expected %d', nzmax(got), capacity);
    end
  end
end

function problem = refused(name, text, varargin)
  % The call fails with the module's text (Octave puts the module's name first).
  try
    feval(name, varargin{:});
  catch err
    if strcmp(err.message, text) || strcmp(err.message, [name ': ' text])
      problem = '';
    else
      problem = sprintf('error "%s", expected "%s"', err.message, text);
    end
    return;
  end
  problem = sprintf('no error, expected "%s"', text);
end

function problem = boxreachGrid()
  [pairIndex, pairStart] = boxreach(1, [3 2]);
  problem = same(pairStart, uint32([0 4 10 14 18 24 28]'));
  if isempty(problem)
    problem = same(numel(pairIndex), 28);
  end
  if isempty(problem)
    problem = same(pairIndex(pairStart(1) + 1:pairStart(2)), uint32([0 1 3 4]'));
  end
end

function problem = boxreachMasked()
  [pairIndex, pairStart] = boxreach(1, [3 2], [1 1; 0 1; 1 1]);
  problem = same(pairStart, uint32([0 3 8 11 14 19 22]'));
  if isempty(problem)
    problem = same(size(pairIndex), [22 1]);
  end
end

function [v, pairIndex, pairStart] = pathpeakExample()
  v = [2 1 9 0; 4 3 8 1; -2 6 7 5];
  pairIndex = uint32([0 1 4 5 7 11 5 2 0]);
  pairStart = uint32([0 6 6 7 7 7 8 8 8 8 8 8 9]);
end

function problem = pathpeakPairs()
  [v, pairIndex, pairStart] = pathpeakExample();
  problem = same(pathpeak(v, v, pairIndex, pairStart), [0 1 1 1.5 1.5 4 0 3 4]');
end

function problem = pathpeakMasked()
  [v, pairIndex, pairStart] = pathpeakExample();
  mask = zeros(3, 4);
  mask([1 5]) = 3;
  mask([3 6]) = -1;
  problem = same(pathpeak(v, v, pairIndex, pairStart, mask), [0 1 0 1.5 1.5 4 0 3 4]');
end

function problem = pathpeakPattern()
  v = pathpeakExample();
  [pairIndex, pairStart] = boxreach(1, size(v));
  w = pathpeak(v, v, pairIndex, pairStart);
  problem = same(size(w), [numel(pairIndex) 1]);
  if isempty(problem)
    problem = same(w(pairStart(1) + 1:pairStart(2))', [0 1 1 1]);
  end
end

function problem = packcolsMatrix()
  S = packcols(uint32([0 2 1 2]), uint32([0 2 2 4]), [0.5 1.5 2 3], 3);
  problem = same(S, sparse([0.5 0 0; 0 0 2; 1.5 0 3]), 4);
end

function problem = packcolsPattern()
  [pairIndex, pairStart] = boxreach(1, [3 2]);
  W = packcols(pairIndex, pairStart, ones(size(pairIndex)), 6);
  % Pixels (row, column) of a 3-by-2 grid within one row and one column of each other.
  [r, c] = ndgrid(0:2, 0:1);
  near = double(abs(bsxfun(@minus, r(:), r(:)')) <= 1 & abs(bsxfun(@minus, c(:), c(:)')) <= 1);
  problem = same(W, sparse(near), 28);
  if isempty(problem)
    problem = same(full(W(:, 1))', [1 1 0 1 1 0]);
  end
end

function problem = packcolsEmpty()
  % Called without an output: with empty lists there is none to assign.
  packcols(uint32([]), uint32(0), [], 3);
  problem = '';
end

function problem = packsymMatrix()
  S = packsym(uint32([0 2 1 2]), uint32([0 2 2 4]), [0.5 1.5 2 3]);
  problem = same(S, sparse([0.5 0 0.75; 0 0 1; 0.75 1 3]), 6);
end

function problem = packsymPattern()
  [pairIndex, pairStart] = boxreach(1, [3 2]);
  S = packsym(pairIndex, pairStart, double(pairIndex) + 1);
  problem = same(nnz(S), numel(pairIndex));
end

function problem = symscaleNormalised()
  [A, d] = symscale(sparse([0 1 0; 1 3 0; 0 0 16]));
  problem = same(d, [1; 4; 16]);
  if isempty(problem)
    problem = same(A, sparse([0 0.5 0; 0.5 0.75 0; 0 0 1]), 4);
  end
end

function problem = sidescaleCase(rowFactor, colFactor, want)
  S = sparse([1 0; 2 3]);
  problem = same(sidescale(S, rowFactor, colFactor), sparse(want), nzmax(S));
end

function problem = pixelGraph()
  % The chain of Contents.m on a 3-by-4 map: R holds, on the pattern of boxreach, every weight
  % scaled by the factors of its row and column, (d(i) * w) * d(j).
  v = pathpeakExample();
  [M, N] = size(v);
  [pairIndex, pairStart] = boxreach(1, [M N]);
  w = pathpeak(v, v, pairIndex, pairStart);
  W = packcols(pairIndex, pairStart, w, M * N);
  d = 1 ./ (1:M * N)';
  R = sidescale(W, d, d);
  cols = zeros(numel(pairIndex), 1);
  for p = 1:M * N
    cols(pairStart(p) + 1:pairStart(p + 1)) = p;
  end
  rows = double(pairIndex) + 1;
  want = sparse(rows, cols, (d(rows) .* w) .* d(cols), M * N, M * N);
  % Weights of 0 stay stored in R, and sparse() drops them from want: values compare in full,
  % the capacity is the number of pairs.
  problem = same(full(R), full(want));
  if isempty(problem) && ~issparse(R)
    problem = 'the result is not sparse';
  end
  if isempty(problem)
    problem = same(nzmax(R), numel(pairIndex));
  end
end

function problem = windowopWeights()
  % Two flat halves at radius 1: a pixel's forward offsets are the pixel below it and the three
  % rows of the next column; affinity exp(-0/s) = 1 within a half.
  e = zeros(2, 2);
  [w, f, d] = windowop(e, 1, 0.5);
  problem = same(d, 4 * ones(2), 0);
  if isempty(problem)
    problem = same(w, single([0.25 0 0.25 0.25; 0 0.25 0.25 0; 0.25 0 0 0; 0 0 0 0]'), 0);
  end
end
