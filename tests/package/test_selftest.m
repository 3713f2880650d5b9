% The self-test toolbox/pixelgraph_selftest.m on the modules of the folder given as the first
% argument (make octave's, with the self-test copied beside them): it passes there, reporting
% every check and a last line "N passed, 0 failed"; and with a module that answers wrong and
% another whose help file is all there is, it reports exactly their checks as failed, counts them in its last line,
% returns their number, and stops with an error when asked for no output. Exits non-zero on any
% failure.
args = argv();
folder = make_absolute_filename(args{1});
work = tempname();
mkdir(work);
confirm_recursive_rmdir(false);
passed = 0;
failed = 0;

function [lines, result, err] = run_selftest(nout)
  % The self-test's printed lines, its result (nout 1) and its error ('' when none).
  result = [];
  err = '';
  try
    if nout > 0
      out = evalc('result = pixelgraph_selftest();');
    else
      out = evalc('pixelgraph_selftest();');
    end
  catch e
    out = '';
    err = e.message;
  end
  lines = strsplit(strtrim(out), "\n");
end

function check_counts(lines, nPass, nFail)
  % PASS and FAIL lines as expected, and a last line that counts them.
  got = [sum(strncmp(lines, 'PASS ', 5)), sum(strncmp(lines, 'FAIL ', 5))];
  if ~isequal(got, [nPass nFail])
    error('%d PASS and %d FAIL lines, expected %d and %d:\n%s', got, nPass, nFail, ...
          strjoin(lines, "\n"));
  end
  if ~strcmp(lines{end}, sprintf('%d passed, %d failed', nPass, nFail))
    error('last line "%s"', lines{end});
  end
end

function check_passes(folder)
  addpath(folder);
  [lines, result] = run_selftest(1);
  rmpath(folder);
  for m = {'boxreach', 'pathpeak', 'packcols', 'sidescale', 'groupsum'}
    shown = regexp(strjoin(lines, "\n"), ['(?m)^  ' m{1} '\s+(\S[^\n]*)$'], 'tokens', 'once');
    if isempty(shown) || ~strcmp(shown{1}, fullfile(folder, [m{1} '.mex']))
      error('the self-test does not show %s taken from %s', m{1}, folder);
    end
  end
  nPass = sum(strncmp(lines, 'PASS ', 5));
  if nPass < 25
    error('only %d checks passed', nPass);
  end
  check_counts(lines, nPass, 0);
  if result ~= 0
    error('returned %d', result);
  end
  addpath(folder);
  [~, ~, err] = run_selftest(0);
  rmpath(folder);
  if ~isempty(err)
    error('raised "%s" with every check passing', err);
  end
end

function check_reports_faults(folder, work)
  % A copy of the folder where sidescale is the module packcols under that name, and groupsum
  % only its help file.
  broken = fullfile(work, 'broken');
  mkdir(broken);
  for name = {'boxreach', 'pathpeak', 'packcols', 'packsym', 'symscale', 'windowop'}
    copyfile(fullfile(folder, [name{1} '.mex']), broken);
  end
  copyfile(fullfile(folder, 'packcols.mex'), fullfile(broken, 'sidescale.mex'));
  copyfile(fullfile(folder, 'groupsum.m'), broken);
  copyfile(fullfile(folder, 'pixelgraph_selftest.m'), broken);
  addpath(broken);
  [lines, ~, ~] = run_selftest(1);
  rmpath(broken);
  addpath(folder);
  [good, ~, ~] = run_selftest(1);
  rmpath(folder);
  total = sum(strncmp(good, 'PASS ', 5));
  isModule = @(lines, m) ~cellfun(@isempty, regexp(lines, ['^(PASS|FAIL) ' m], 'once'));
  expectFail = isModule(lines, 'sidescale') | isModule(lines, 'groupsum') | ...
               ~cellfun(@isempty, strfind(lines, 'pixel graph'));
  nFail = sum(expectFail);
  if nFail < 8 || ~all(strncmp(lines(expectFail), 'FAIL ', 5))
    error('the checks of sidescale and groupsum do not all fail:\n%s', strjoin(lines, "\n"));
  end
  check_counts(lines, total - nFail, nFail);
  if isempty(strfind(strjoin(lines, "\n"), 'no module groupsum on the path'))
    error('the missing groupsum is not named:\n%s', strjoin(lines, "\n"));
  end
  addpath(broken);
  [~, result] = run_selftest(1);
  [~, ~, err] = run_selftest(0);
  rmpath(broken);
  if result ~= nFail
    error('returned %d, expected %d', result, nFail);
  end
  want = sprintf('pixelgraph_selftest: %d of %d checks failed', nFail, total);
  if ~strcmp(err, want)
    error('raised "%s", expected "%s"', err, want);
  end
end

checks = {'passes on the modules of the folder', @() check_passes(folder);
          'reports a wrong and a missing module', @() check_reports_faults(folder, work)};
for k = 1:rows(checks)
  try
    checks{k, 2}();
    passed = passed + 1;
    printf('PASS %s\n', checks{k, 1});
  catch err
    failed = failed + 1;
    printf('FAIL %s: %s\n', checks{k, 1}, err.message);
  end
end
rmdir(work, 's');
printf('self-test: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
