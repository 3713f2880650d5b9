% Checks the help files against the sources without building anything: every module in
% modules/ has a help file toolbox/NAME.m that holds help and test blocks only, opens with an H1
% line naming the module, lists exactly the error texts of the module's source and has an
% example with at least one checked value; every function of toolbox/ (the functions over the
% modules) opens its help with an H1 line naming it and has a checked example; modules and
% functions carry test blocks (%!test, %!error, ...) and a demo block (%!demo); Contents.m lists
% exactly the modules, the functions and the build script, each with its H1 text, and the
% package's version. With a folder of built modules as argument (make octave's), `help NAME`
% must also print the help of each there. Exits non-zero on any failure.
args = argv();
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
sources = dir(fullfile(root, 'modules', '*.cpp'));
modules = cellfun(@(f) f(1:end - 4), {sources.name}, 'UniformOutput', false);
files = dir(fullfile(root, 'toolbox', '*.m'));
stems = cellfun(@(f) f(1:end - 2), {files.name}, 'UniformOutput', false);
functions = setdiff(stems, [modules, {'Contents', 'build_modules'}]);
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
    source = fileread(fullfile(root, 'modules', [name '.cpp']));
    texts = regexp(source, 'const\s+char\s*\*\s*const\s+k\w+\s*=\s*"([^"]*)"', 'tokens');
    texts = cellfun(@(t) t{1}, texts, 'UniformOutput', false);
    if isempty(texts)
      error('no error texts found in modules/%s.cpp', name);
    end
    missing = setdiff(texts, h.errors);
    stale = setdiff(h.errors, texts);
    if ~isempty(missing) || ~isempty(stale)
      error('errors listed in the help differ from the source: missing "%s"; not in the source "%s"', ...
            strjoin(missing, '", "'), strjoin(stale, '", "'));
    end
    if numel(unique(h.errors)) ~= numel(h.errors)
      error('an error text is listed twice');
    end
    check_entry(name, h, contents, args, '.mex');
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

try
  % Every name Contents.m lists is a module, a function or the build script, and back.
  listed = regexp(contents, '\n%\s+(\w+)\s+-\s', 'tokens');
  listed = sort(cellfun(@(t) t{1}, listed, 'UniformOutput', false));
  shipped = sort([modules, functions, {'build_modules'}]);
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
