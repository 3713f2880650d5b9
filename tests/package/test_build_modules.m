% The build script toolbox/build_modules.m under Octave's mex, on copies of the source tree in a
% temporary folder: run from the toolbox folder it builds every module beside its help file with
% C++17, no fused multiply-add and the version script, says what it built, and the self-test
% passes there; given an output folder it copies the help files there; folder paths with spaces
% work; a module that does not compile, a missing compiler and missing sources each stop it with
% a clear message, and it leaves CXXFLAGS as it found it. Its MATLAB side runs with stand-ins for
% MATLAB's mex and version, which show the flags it would give each release. Exits non-zero on
% any failure.
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
sources = dir(fullfile(root, 'modules', '*.cpp'));
names = cellfun(@(f) f(1:end - 4), {sources.name}, 'UniformOutput', false);
work = tempname();
mkdir(work);
% mkoctfile leaves its temporary object files behind when a compile fails: keep them in work.
setenv('TMPDIR', work);
confirm_recursive_rmdir(false);
start = pwd();
passed = 0;
failed = 0;

function tree = copy_tree(work, root, name, modules)
  % A copy of the folders the build script needs, with only the given module sources.
  tree = fullfile(work, name);
  mkdir(fullfile(tree, 'modules'));
  mkdir(fullfile(tree, 'kernels'));
  copyfile(fullfile(root, 'toolbox'), fullfile(tree, 'toolbox'));
  copyfile(fullfile(root, 'common'), fullfile(tree, 'common'));
  copyfile(fullfile(root, 'kernels', '*.h'), fullfile(tree, 'kernels'));
  copyfile(fullfile(root, 'kernels', 'uses.txt'), fullfile(tree, 'kernels'));
  for k = 1:numel(modules)
    copyfile(fullfile(root, 'modules', [modules{k} '.cpp']), fullfile(tree, 'modules'));
    % The module's kernel files and those of the kernels it links besides (kernels/uses.txt).
    uses = regexp(fileread(fullfile(root, 'kernels', 'uses.txt')), ...
                  ['(?m)^' modules{k} ':([^\r\n]*)'], 'tokens', 'once');
    if isempty(uses)
      uses = {''};
    end
    for used = [modules(k), strsplit(strtrim(uses{1}))]
      if isempty(used{1})
        continue;
      end
      kernel = [dir(fullfile(root, 'kernels', [used{1} '.cpp'])); ...
                dir(fullfile(root, 'kernels', [used{1} '_*.cpp']))];
      for f = 1:numel(kernel)
        copyfile(fullfile(root, 'kernels', kernel(f).name), fullfile(tree, 'kernels'));
      end
    end
  end
end

function expect_failure(f, text)
  % f must fail with a message that starts with text.
  try
    f();
  catch err
    if ~strncmp(err.message, text, numel(text))
      error('failed with "%s", expected "%s..."', err.message, text);
    end
    return;
  end
  error('succeeded, expected "%s..."', text);
end

function check_flags(log, map)
  % Every compile and link command carries the flags; verbose output shows the commands.
  commands = regexp(log, '(?m)^\S*(g\+\+|c\+\+|clang\+\+)\s[^\n]*', 'match');
  if isempty(commands)
    error('no compiler commands in the output:\n%s', log);
  end
  for k = 1:numel(commands)
    for flag = {'-std=c++17', '-ffp-contract=off'}
      if isempty(strfind(commands{k}, flag{1}))
        error('%s missing in: %s', flag{1}, commands{k});
      end
    end
  end
  links = commands(~cellfun(@isempty, strfind(commands, ' -shared')));
  if isempty(links) || any(cellfun(@isempty, strfind(links, ['-Wl,--version-script=' map])))
    error('a link command lacks the version script %s', map);
  end
end

function check_default_build(work, root, names)
  % From the toolbox folder with no arguments: every module beside its help, and working.
  tree = copy_tree(work, root, 'full', names);
  toolbox = fullfile(tree, 'toolbox');
  cd(toolbox);
  log = evalc('files = build_modules([], ''verbose'');');
  check_flags(log, fullfile(tree, 'common', 'mex.map'));
  if ~isempty(getenv('CXXFLAGS'))
    error('CXXFLAGS left set to "%s"', getenv('CXXFLAGS'));
  end
  expected = cellfun(@(n) fullfile(toolbox, [n '.mex']), names, 'UniformOutput', false);
  if ~isequal(sort(files), sort(expected))
    error('returned %s', strjoin(files, ' '));
  end
  cd(work);
  addpath(toolbox);
  for k = 1:numel(names)
    if isempty(strfind(log, ['build_modules: built ' expected{k}]))
      error('the output does not say that it built %s', expected{k});
    end
    [status, out] = system([fullfile(root, 'tools', 'check-exports.sh') ' ' expected{k}]);
    if status ~= 0
      error('%s', out);
    end
    if ~strcmp(which(names{k}), expected{k})
      error('%s resolves to %s', names{k}, which(names{k}));
    end
    h = read_help(fullfile(toolbox, [names{k} '.m']));
    if isempty(strfind(evalc(['help ' names{k}]), h.h1))
      error('help %s does not show its help file', names{k});
    end
    run_example(h.example, names{k});
  end
  out = evalc('failures = pixelgraph_selftest();');
  if failures ~= 0
    error('the self-test fails on the modules built:\n%s', out);
  end
  rmpath(toolbox);
end

function check_spaces(work, root)
  % A source tree and an output folder whose paths hold spaces: the module builds with every
  % flag, exports what it should, answers its example, and its help file is copied.
  tree = copy_tree(work, root, 'tree with spaces', {'sidescale'});
  out = fullfile(work, 'output with spaces');
  cd(fullfile(tree, 'toolbox'));
  log = evalc('files = build_modules(out, ''verbose'');');
  check_flags(log, fullfile(tree, 'common', 'mex.map'));
  target = fullfile(out, 'sidescale.mex');
  if ~isequal(files, {target})
    error('returned %s', strjoin(files, ' '));
  end
  [status, text] = system([fullfile(root, 'tools', 'check-exports.sh') ' "' target '"']);
  if status ~= 0
    error('%s', text);
  end
  cd(work);
  addpath(out);
  h = read_help(fullfile(out, 'sidescale.m'));
  run_example(h.example, 'sidescale');
  rmpath(out);
end

function write_file(file, text)
  fid = fopen(file, 'w');
  fputs(fid, text);
  fclose(fid);
end

function check_matlab_branch(work, root)
  % The MATLAB side of the script, run here with stand-ins for MATLAB's mex, version and compiler
  % configuration, in a copy whose test for Octave is turned off: the kernel compiled on its own
  % into an object, then the gateway linked with it, each with the array API flag of each
  % release; at the link mex's export scripts replaced by ours, the version script's path quoted
  % for the shell that mex hands its variables to, the other flags and paths as given.
  global standin_mex_calls standin_version;
  tree = copy_tree(work, root, 'matlab tree', {'sidescale'});
  script = fullfile(tree, 'toolbox', 'build_modules.m');
  text = fileread(script);
  probe = 'isOctave = exist(''OCTAVE_VERSION'', ''builtin'') ~= 0;';
  if numel(strfind(text, probe)) ~= 1
    error('build_modules.m does not test for Octave with "%s" once', probe);
  end
  write_file(script, strrep(text, probe, 'isOctave = false;'));
  stand = fullfile(work, 'matlab stand-ins');
  mkdir(fullfile(stand, '+mex'));
  write_file(fullfile(stand, 'mex.m'), ...
             "function mex(varargin)\n  global standin_mex_calls;\n  standin_mex_calls{end + 1} = varargin;\nend\n");
  write_file(fullfile(stand, 'version.m'), ...
             "function v = version()\n  global standin_version;\n  v = standin_version;\nend\n");
  write_file(fullfile(stand, '+mex', 'getCompilerConfigurations.m'), ...
             "function cc = getCompilerConfigurations(varargin)\n  cc = struct('Name', 'g++', 'Manufacturer', 'GNU');\nend\n");
  releases = {'7.14.0.739 (R2012a)', '-largeArrayDims';
              '9.3.0.713579 (R2017b)', '-largeArrayDims';
              '9.4.0.813654 (R2018a)', '-R2017b';
              '9.10.0.1602886 (R2021a)', '-R2017b';
              '24.1.0.2537033 (R2024a)', '-R2017b'};
  out = fullfile(work, 'matlab out');
  compile = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', ...
             ['-I' fullfile(tree, 'common')], ['-I' fullfile(tree, 'kernels')], '-c', '-outdir'};
  link = {'LINKEXPORT=', 'LINKEXPORTVER=', ...
          ['LDFLAGS=$LDFLAGS -Wl,--version-script="' fullfile(tree, 'common', 'mex.map') '"'], ...
          'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', ...
          ['-I' fullfile(tree, 'common')], ['-I' fullfile(tree, 'kernels')], ...
          '-outdir', out, '-output', 'sidescale', fullfile(tree, 'modules', 'sidescale.cpp'), ...
          fullfile(tree, 'common', 'mexversion.cpp')};
  shadowing = warning('query', 'Octave:shadowed-function');
  warning('off', 'Octave:shadowed-function');
  addpath(stand);
  cd(fullfile(tree, 'toolbox'));
  try
    for k = 1:rows(releases)
      standin_mex_calls = {};
      standin_version = releases{k, 1};
      evalc('build_modules(out);');
      if numel(standin_mex_calls) ~= 2
        error('MATLAB %s: mex called %d times', releases{k, 1}, numel(standin_mex_calls));
      end
      % The kernel's object, in the folder the first call compiles into, is linked by the second.
      first = standin_mex_calls{1};
      objdir = first{find(strcmp(first, '-outdir')) + 1};
      kernel = fullfile(tree, 'kernels', 'sidescale.cpp');
      expected = {[compile, {objdir, kernel}], [link, {fullfile(objdir, 'sidescale.o')}]};
      for call = 1:2
        args = standin_mex_calls{call};
        api = args(ismember(args, {'-largeArrayDims', '-compatibleArrayDims', '-R2017b', '-R2018a'}));
        if ~isequal(api, releases(k, 2))
          error('MATLAB %s: array API flags "%s", expected "%s"', releases{k, 1}, ...
                strjoin(api, '" "'), releases{k, 2});
        end
        missing = setdiff(expected{call}, args);
        extra = setdiff(args, [expected{call}, releases(k, 2)]);
        if ~isempty(missing) || ~isempty(extra)
          error('MATLAB %s: mex arguments of call %d lack "%s"; unexpected "%s"', ...
                releases{k, 1}, call, strjoin(missing, '", "'), strjoin(extra, '", "'));
        end
      end
    end
  catch err
    rmpath(stand);
    warning(shadowing.state, 'Octave:shadowed-function');
    clear -global standin_mex_calls standin_version;
    rethrow(err);
  end
  rmpath(stand);
  warning(shadowing.state, 'Octave:shadowed-function');
  clear -global standin_mex_calls standin_version;
end

function check_outdir_and_failure(work, root)
  % One module builds, the next does not compile: the first is in the output folder with its
  % help, and the failure names the module.
  tree = copy_tree(work, root, 'broken', {'boxreach'});
  fid = fopen(fullfile(tree, 'modules', 'broken.cpp'), 'w');
  fputs(fid, "this is not C++\n");
  printf('  (the compiler errors for broken.cpp that follow are expected)\n');
  fclose(fid);
  out = fullfile(work, 'out');
  cd(fullfile(tree, 'toolbox'));
  evalc('expect_failure(@() build_modules(out), ''build_modules: building broken failed'')');
  if ~isempty(getenv('CXXFLAGS'))
    error('CXXFLAGS left set after a failed build');
  end
  for f = {'boxreach.mex', 'boxreach.m'}
    if ~exist(fullfile(out, f{1}), 'file')
      error('%s not in the output folder', f{1});
    end
  end
end

function check_no_compiler(work, root)
  tree = copy_tree(work, root, 'nocompiler', {'boxreach'});
  out = fullfile(work, 'nocompiler-out');
  cd(fullfile(tree, 'toolbox'));
  setenv('CXX', fullfile(work, 'no-such-compiler'));
  try
    expect_failure(@() build_modules(out), 'build_modules: no C++ compiler is set up');
  catch err
    unsetenv('CXX');
    rethrow(err);
  end
  unsetenv('CXX');
  if exist(out, 'dir')
    error('the output folder was created before the compiler was checked');
  end
end

function check_no_sources(work, root)
  lonely = fullfile(work, 'lonely', 'toolbox');
  mkdir(lonely);
  copyfile(fullfile(root, 'toolbox', 'build_modules.m'), lonely);
  cd(lonely);
  expect_failure(@() build_modules(), 'build_modules: no module sources in');
end

checks = {'default build from the toolbox folder', @check_default_build, work, root, names;
          'folder paths with spaces', @check_spaces, work, root, [];
          'MATLAB flags, with stand-ins for MATLAB', @check_matlab_branch, work, root, [];
          'output folder and a module that fails', @check_outdir_and_failure, work, root, [];
          'no compiler', @check_no_compiler, work, root, [];
          'no sources', @check_no_sources, work, root, []};
for k = 1:rows(checks)
  try
    args = checks(k, 3:end);
    if isempty(args{end})
      args(end) = [];
    end
    checks{k, 2}(args{:});
    passed = passed + 1;
    printf('PASS %s\n', checks{k, 1});
  catch err
    failed = failed + 1;
    printf('FAIL %s: %s\n', checks{k, 1}, err.message);
  end
  cd(start);
  clear build_modules;
end
rmdir(work, 's');
printf('build script: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
