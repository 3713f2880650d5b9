% Checks the help files against the sources: every module of the build's manifest has a help
% file toolbox/NAME.m that holds help and test blocks only, opens with an H1 line naming the
% module, lists the error texts of the module's source (tools/error-texts.sh) in the order the
% gateway checks them, and has an
% example with at least one checked value; every function of toolbox/ (the functions over the
% modules) opens its help with an H1 line naming it and has a checked example; modules and
% functions carry test blocks (%!test, %!error, ...) and a demo block (%!demo); Contents.m lists
% exactly the modules, the functions, the self-test and the build script, each with its H1 text,
% and the package's version. With a folder of built modules as argument (make octave's), `help NAME`
% must also print the help of each there (NAME.mex, or the native NAME.oct). Exits non-zero on
% any failure.
%
%   octave-cli tests/package/check_help.m MANIFEST [MODULE_DIR]
args = argv();
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
modules = {};
for line = strsplit(fileread(args{1}), "\n")
  f = strsplit(line{1}, "\t");
  if numel(f) >= 2 && strcmp(f{1}, 'module')
    modules{end + 1} = f{2};
  end
end
args(1) = [];
files = dir(fullfile(root, 'toolbox', '*.m'));
stems = cellfun(@(f) f(1:end - 2), {files.name}, 'UniformOutput', false);
% The toolbox's own tools: not modules, and without test blocks of their own (the build script
% is tested by tests/package/test_build_modules.m, the self-test by test_selftest.m).
tools = {'build_modules', 'pixelgraph_selftest'};
functions = setdiff(stems, [modules, {'Contents'}, tools]);
% The form of the built modules: the native NAME.oct where the folder holds them, else NAME.mex.
moduleExt = '.mex';
if ~isempty(args) && ~isempty(dir(fullfile(args{1}, '*.oct')))
  moduleExt = '.oct';
end
contents = fileread(fullfile(root, 'toolbox', 'Contents.m'));
passed = 0;
failed = 0;

function check_entry(name, h, contents, args, ext)
  % The H1 line, the checked example, test and demo blocks, the line of Contents.m, and `help`.
  if isempty(regexp(h.h1, ['^' upper(name) '\s+\S'], 'once'))
    error('H1 line "%s" does not start with %s', h.h1, upper(name));
  end
  if ~any(cellfun(@(l) ~isempty(strfind(l, '% is ')), h.example))
    error('the example checks no value ("CODE   %% is VALUE")');
  end
  if h.tests == 0 || h.demos == 0
    error('%d test blocks and %d demo blocks; at least one of each wanted', h.tests, h.demos);
  end
  summary = strtrim(h.h1(numel(name) + 1:end));
  line = regexp(contents, ['\n%\s+' name '\s+-\s+([^\n]*)'], 'tokens', 'once');
  if isempty(line) || ~strcmp(strtrim(line{1}), summary)
    error('Contents.m does not list %s with "%s"', name, summary);
  end
  if ~isempty(args)
    file = fullfile(make_absolute_filename(args{1}), [name ext]);
    addpath(args{1});
    shown = evalc(['help ' name]);
    rmpath(args{1});
    if isempty(strfind(shown, file)) || isempty(strfind(shown, h.h1))
      error('help %s does not show the help of %s:\n%s', name, file, shown);
    end
  end
end

for k = 1:numel(modules)
  name = modules{k};
  try
    file = fullfile(root, 'toolbox', [name '.m']);
    if ~exist(file, 'file')
      error('no help file toolbox/%s.m', name);
    end
    h = read_help(file);
    [status, out] = system(sprintf('"%s" "%s"', fullfile(root, 'tools', 'error-texts.sh'), ...
                                   fullfile(root, 'kernels', [name '.h'])));
    texts = strsplit(strtrim(out), "\n");
    if status ~= 0 || isempty(out)
      error('no error texts found in kernels/%s.h', name);
    end
    missing = setdiff(texts, h.errors);
    stale = setdiff(h.errors, texts);
    if ~isempty(missing) || ~isempty(stale)
      error('errors listed in the help differ from the source: missing "%s"; not in the source "%s"', ...
            strjoin(missing, '", "'), strjoin(stale, '", "'));
    end
    if ~isequal(h.errors, texts)
      error('the help lists the errors in another order than the source checks them:\n  %s', ...
            strjoin(texts, '\n  '));
    end
    if numel(unique(h.errors)) ~= numel(h.errors)
      error('an error text is listed twice');
    end
    check_entry(name, h, contents, args, moduleExt);
    passed = passed + 1;
    printf('PASS help %s (%d error texts, %d tests, %d demos)\n', name, numel(texts), h.tests, ...
           h.demos);
  catch err
    failed = failed + 1;
    printf('FAIL help %s: %s\n', name, err.message);
  end
end

for k = 1:numel(functions)
  name = functions{k};
  try
    h = read_help(fullfile(root, 'toolbox', [name '.m']));
    check_entry(name, h, contents, args, '.m');
    passed = passed + 1;
    printf('PASS help %s (function, %d tests, %d demos)\n', name, h.tests, h.demos);
  catch err
    failed = failed + 1;
    printf('FAIL help %s: %s\n', name, err.message);
  end
end

try
  description = fileread(fullfile(root, 'package', 'DESCRIPTION'));
  version = regexp(description, '(?m)^Version:\s*(\S+)', 'tokens', 'once');
  listed = regexp(contents, '\n% Version (\S+)', 'tokens', 'once');
  if isempty(version) || isempty(listed) || ~strcmp(version{1}, listed{1})
    error('Contents.m and package/DESCRIPTION give different versions');
  end
  passed = passed + 1;
  printf('PASS version %s\n', version{1});
catch err
  failed = failed + 1;
  printf('FAIL version: %s\n', err.message);
end

% The tools: Contents.m lists each with the text of its H1 line.
for k = 1:numel(tools)
  try
    h1 = regexp(fileread(fullfile(root, 'toolbox', [tools{k} '.m'])), ...
                ['(?m)^%' upper(tools{k}) '\s+(\S[^\n]*)$'], 'tokens', 'once');
    if isempty(h1)
      error('toolbox/%s.m has no H1 line naming it', tools{k});
    end
    line = regexp(contents, ['\n%\s+' tools{k} '\s+-\s+([^\n]*)'], 'tokens', 'once');
    if isempty(line) || ~strcmp(strtrim(line{1}), strtrim(h1{1}))
      error('Contents.m does not list %s with "%s"', tools{k}, strtrim(h1{1}));
    end
    passed = passed + 1;
    printf('PASS contents %s\n', tools{k});
  catch err
    failed = failed + 1;
    printf('FAIL contents %s: %s\n', tools{k}, err.message);
  end
end

try
  % Every name Contents.m lists is a module, a function or the build script, and back.
  listed = regexp(contents, '\n%\s+(\w+)\s+-\s', 'tokens');
  listed = sort(cellfun(@(t) t{1}, listed, 'UniformOutput', false));
  shipped = sort([modules, functions, tools]);
  if ~isequal(listed, shipped)
    error('Contents.m lists %s; the toolbox has %s', strjoin(listed, ' '), strjoin(shipped, ' '));
  end
  passed = passed + 1;
  printf('PASS Contents.m lists the %d entries of the toolbox\n', numel(listed));
catch err
  failed = failed + 1;
  printf('FAIL Contents.m: %s\n', err.message);
end
printf('help: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
