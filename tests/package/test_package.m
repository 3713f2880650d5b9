% Installs the Octave package given as the first argument into a temporary prefix (pkg prefix,
% local_list and global_list all point there, so nothing outside is touched), loads it, and for
% every module in modules/ checks that it is installed in its native form (NAME.oct) with its
% help file beside it, that `help NAME` prints that help, that it exports only its installer, and
% that the example of its help gives the values the help states; the same for the functions of toolbox/
% (installed as .m files); that Contents.m lists exactly what was installed; runs the installed
% self-test pixelgraph_selftest; then runs `pkg test` on the package and reads its summary (pkg
% test itself exits 0 whatever fails), runs every demo block, and uninstalls the package. Exits
% non-zero on any failure.
args = argv();
tarball = args{1};
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
sources = dir(fullfile(root, 'modules', '*.cpp'));
names = cellfun(@(f) f(1:end - 4), {sources.name}, 'UniformOutput', false);
files = dir(fullfile(root, 'toolbox', '*.m'));
stems = cellfun(@(f) f(1:end - 2), {files.name}, 'UniformOutput', false);
functions = setdiff(stems, [names, {'Contents', 'build_modules', 'pixelgraph_selftest'}]);
description = fileread(fullfile(root, 'package', 'DESCRIPTION'));
pkgName = regexp(description, '(?m)^Name:\s*(\S+)', 'tokens', 'once'){1};
prefix = tempname();
mkdir(prefix);
pkg('prefix', prefix, prefix);
pkg('local_list', fullfile(prefix, 'octave_packages'));
pkg('global_list', fullfile(prefix, 'octave_packages_global'));
passed = 0;
failed = 0;
installed = false;

function ok = check(what, varargin)
  % Runs one check (a function handle and its arguments) and reports it.
  try
    varargin{1}(varargin{2:end});
    printf('PASS %s\n', what);
    ok = true;
  catch err
    printf('FAIL %s: %s\n', what, err.message);
    ok = false;
  end
end

function install_into(tarball, prefix)
  log = evalc('pkg(''install'', ''-local'', tarball)');
  list = pkg('list');
  if numel(list) ~= 1 || ~strncmp(list{1}.dir, prefix, numel(prefix))
    printf('%s', log);
    error('the package is not installed under %s', prefix);
  end
end

function check_module(name, root, prefix)
  file = which(name);
  [folder, ~, ext] = fileparts(file);
  if ~strcmp(ext, '.oct') || ~strncmp(file, prefix, numel(prefix))
    error('%s resolves to "%s", not to a module of the installed package', name, file);
  end
  if ~exist(fullfile(folder, [name '.m']), 'file')
    error('no help file beside %s', file);
  end
  h = read_help(fullfile(root, 'toolbox', [name '.m']));
  text = evalc(['help ' name]);
  if isempty(strfind(text, file)) || isempty(strfind(text, h.h1))
    error('help %s does not show the help of %s:\n%s', name, file, text);
  end
  [status, out] = system([fullfile(root, 'tools', 'check-oct-exports.sh') ' ' file]);
  if status ~= 0
    error('%s', out);
  end
  if run_example(h.example, name) < 1
    error('the example of %s checks no value', name);
  end
end

function check_only_modules(names, prefix)
  installDir = pkg('list'){1}.dir;
  found = glob({fullfile(installDir, '*.oct'); fullfile(installDir, '*', '*.oct')});
  [~, got] = cellfun(@fileparts, found, 'UniformOutput', false);
  got = sort(got(:)');
  if ~isequal(got, sort(names))
    error('installed modules %s, expected %s', strjoin(got, ' '), strjoin(sort(names), ' '));
  end
end

function check_function(name, root, prefix)
  % A function of the toolbox: installed as itself, with its help and its checked example.
  file = which(name);
  if ~strcmp(file, fullfile(pkg('list'){1}.dir, [name '.m']))
    error('%s resolves to "%s", not to a function of the installed package', name, file);
  end
  h = read_help(fullfile(root, 'toolbox', [name '.m']));
  if isempty(strfind(evalc(['help ' name]), h.h1))
    error('help %s does not show its help', name);
  end
  if run_example(h.example, name) < 1
    error('the example of %s checks no value', name);
  end
end

function check_contents(root, entries)
  % help FOLDER prints the Contents.m installed with the modules, which lists exactly what was
  % installed (so not the build script, which the package does not ship).
  folder = fileparts(which('boxreach'));
  first = strtrim(strtok(fileread(fullfile(root, 'toolbox', 'Contents.m')), "\n")(2:end));
  text = evalc(['help ' folder]);
  if isempty(strfind(text, first))
    error('help %s does not show Contents.m:\n%s', folder, text);
  end
  listed = regexp(fileread(fullfile(folder, 'Contents.m')), '\n%\s+(\w+)\s+-\s', 'tokens');
  listed = sort(cellfun(@(t) t{1}, listed, 'UniformOutput', false));
  if ~isequal(listed, sort(entries))
    error('the installed Contents.m lists %s; installed are %s', strjoin(listed, ' '), ...
          strjoin(sort(entries), ' '));
  end
end

function check_pkg_test(pkgName)
  % pkg test runs every test block of the package; its summary says how many failed.
  back = pwd();
  work = tempname();
  mkdir(work);
  cd(work);  % pkg test writes fntests.log into the current folder
  unwind_protect
    text = evalc('pkg(''test'', pkgName)');
  unwind_protect_cleanup
    cd(back);
    confirm_recursive_rmdir(false, 'local');
    rmdir(work, 's');
  end_unwind_protect
  pass = regexp(text, 'Summary:\s+PASS\s+(\d+)\s+FAIL\s+(\d+)', 'tokens', 'once');
  if isempty(pass)
    error('no summary in the output of pkg test:\n%s', text);
  end
  printf('  pkg test %s: PASS %s, FAIL %s\n', pkgName, pass{1}, pass{2});
  if str2double(pass{2}) > 0 || str2double(pass{1}) == 0
    error('pkg test %s: %s blocks passed, %s failed:\n%s', pkgName, pass{1}, pass{2}, text);
  end
end

function check_demos(entries)
  % Every demo block runs to its end (pictures only where a graphics toolkit is present).
  for k = 1:numel(entries)
    text = evalc(sprintf('demo(''%s'')', entries{k}));
    if ~isempty(regexp(text, 'example \d+: failed', 'once'))
      error('a demo of %s fails:\n%s', entries{k}, text);
    end
  end
end

function check_selftest(names, prefix)
  % The self-test installed with the package passes on the installed modules.
  file = which('pixelgraph_selftest');
  if ~strncmp(file, prefix, numel(prefix))
    error('pixelgraph_selftest resolves to "%s", not to the installed package', file);
  end
  out = evalc('failed = pixelgraph_selftest();');
  lines = strsplit(strtrim(out), "\n");
  if failed ~= 0 || isempty(regexp(lines{end}, '^\d+ passed, 0 failed$', 'once'))
    error('the self-test failed:\n%s', out);
  end
  for k = 1:numel(names)
    shown = regexp(out, ['(?m)^  ' names{k} '\s+(\S[^\n]*)$'], 'tokens', 'once');
    if isempty(shown) || ~strncmp(shown{1}, prefix, numel(prefix))
      error('the self-test did not take %s from the package:\n%s', names{k}, out);
    end
  end
end

function uninstall_from(pkgName, prefix)
  dirs = pkg('list'){1}.dir;
  pkg('unload', pkgName);
  pkg('uninstall', '-local', pkgName);
  if ~isempty(pkg('list')) || exist(dirs, 'dir')
    error('the package is still installed in %s', dirs);
  end
end

if check(['install ' tarball], @install_into, tarball, prefix)
  installed = true;
  passed = passed + 1;
  if check(['load ' pkgName], @pkg, 'load', pkgName)
    passed = passed + 1;
    results = [check('installed modules', @check_only_modules, names, prefix), ...
               check('Contents.m', @check_contents, root, [names, functions, {'pixelgraph_selftest'}]), ...
               check('self-test', @check_selftest, names, prefix), ...
               cellfun(@(n) check(['module ' n], @check_module, n, root, prefix), names), ...
               cellfun(@(n) check(['function ' n], @check_function, n, root, prefix), functions), ...
               check(['pkg test ' pkgName], @check_pkg_test, pkgName), ...
               check('demos', @check_demos, [names, functions])];
    passed = passed + sum(results);
    failed = failed + sum(~results);
  else
    failed = failed + 1;
  end
  ok = check(['uninstall ' pkgName], @uninstall_from, pkgName, prefix);
  passed = passed + ok;
  failed = failed + ~ok;
else
  failed = failed + 1;
end
confirm_recursive_rmdir(false);
rmdir(prefix, 's');
printf('package: %d passed, %d failed\n', passed, failed);
exit(failed > 0);
