% Runs the Octave suite against the modules of a build folder, and exits non-zero when any test
% fails: test_NAME.m of every module that the build's manifest lists (each must exist), then the
% other test_*.m files of this folder (the chain of modules).
%
%   octave-cli tests/octave/run_tests.m MANIFEST MODULE_DIR
args = argv();
manifest = args{1};
moddir = args{2};
addpath(moddir);
here = fileparts(mfilename('fullpath'));
addpath(here);
lines = strsplit(fileread(manifest), "\n");
modules = {};
for k = 1:numel(lines)
  f = strsplit(lines{k}, "\t");
  if numel(f) >= 2 && strcmp(f{1}, 'module')
    modules{end + 1} = f{2};
  end
end
files = dir(fullfile(here, 'test_*.m'));
others = setdiff(cellfun(@(f) f(1:end - 2), {files.name}, 'UniformOutput', false), ...
                 cellfun(@(m) ['test_' m], modules, 'UniformOutput', false));
tests = [cellfun(@(m) ['test_' m], modules, 'UniformOutput', false), others];
failed = 0;
for k = 1:numel(tests)
  name = tests{k};
  try
    feval(name);
    printf('PASS %s\n', name);
  catch err
    failed = failed + 1;
    printf('FAIL %s: %s\n', name, err.message);
    for s = err.stack(:)'
      printf('    at %s line %d\n', s.name, s.line);
    end
  end
end
printf('octave suite: %d passed, %d failed\n', numel(tests) - failed, failed);
exit(failed > 0);
