% Checks the help files against the sources: every module of the build's manifest has a help
% file toolbox/NAME.m that holds comments only, opens with an H1 line naming the module, lists
% the error texts of the module's source (tools/error-texts.sh) in the same order, which is the
% order the gateway checks them, and has an example with at least one checked value; Contents.m
% lists every module with its H1 text and the package's version, and the build script and the
% self-test with theirs. With the folder of the built
% modules, `help NAME` must also print the help of each module there. Exits non-zero on any
% failure.
%
%   octave-cli tests/package/check_help.m MANIFEST [MODULE_DIR]
args = argv();
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
names = {};
for line = strsplit(fileread(args{1}), "\n")
  f = strsplit(line{1}, "\t");
  if numel(f) >= 2 && strcmp(f{1}, 'module')
    names{end + 1} = f{2};
  end
end
args(1) = [];
contents = fileread(fullfile(root, 'toolbox', 'Contents.m'));
passed = 0;
failed = 0;

for k = 1:numel(names)
  name = names{k};
  try
    file = fullfile(root, 'toolbox', [name '.m']);
    if ~exist(file, 'file')
      error('no help file toolbox/%s.m', name);
    end
    h = read_help(file);
    if isempty(regexp(h.h1, ['^' upper(name) '\s+\S'], 'once'))
      error('H1 line "%s" does not start with %s', h.h1, upper(name));
    end
    [status, out] = system(sprintf('"%s" "%s"', fullfile(root, 'tools', 'error-texts.sh'), ...
                                   fullfile(root, 'modules', [name '.cpp'])));
    texts = strsplit(strtrim(out), "\n");
    if status ~= 0 || isempty(out)
      error('no error texts found in modules/%s.cpp', name);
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
    if ~any(cellfun(@(l) ~isempty(strfind(l, '% is ')), h.example))
      error('the example checks no value ("CODE   %% is VALUE")');
    end
    summary = strtrim(h.h1(numel(name) + 1:end));
    line = regexp(contents, ['\n%\s+' name '\s+-\s+([^\n]*)'], 'tokens', 'once');
    if isempty(line) || ~strcmp(strtrim(line{1}), summary)
      error('Contents.m does not list %s with "%s"', name, summary);
    end
    if ~isempty(args)
      file = fullfile(make_absolute_filename(args{1}), [name '.mex']);
      addpath(args{1});
      shown = evalc(['help ' name]);
      rmpath(args{1});
      if isempty(strfind(shown, file)) || isempty(strfind(shown, h.h1))
        error('help %s does not show the help of %s:\n%s', name, file, shown);
      end
    end
    passed = passed + 1;
    printf('PASS help %s (%d error texts)\n', name, numel(texts));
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

% The toolbox's own functions (not modules, so not help files): Contents.m lists each with the
% text of its H1 line.
tools = {'build_modules', 'pixelgraph_selftest'};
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

for f = dir(fullfile(root, 'toolbox', '*.m'))'
  stem = f.name(1:end - 2);
  if ~any(strcmp(stem, [names, {'Contents'}, tools]))
    printf('note: toolbox/%s has no module source\n', f.name);
  end
end
printf('help: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
