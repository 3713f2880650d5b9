function built = build_modules(outdir, option)
%BUILD_MODULES  Compile the modules with mex for this host.
%   BUILD_MODULES compiles every module source in the folder modules/ next to
%   this folder (the gateway modules/NAME.cpp with its kernel, kernels/NAME.cpp
%   and any kernels/NAME_*.cpp, and common/mexversion.cpp) into a MEX file in
%   this folder, beside the module's help file, so that after addpath(this
%   folder) both NAME(...) and HELP NAME work.
%   BUILD_MODULES(OUTDIR) writes the MEX files to OUTDIR instead and copies
%   each module's help file and the self-test PIXELGRAPH_SELFTEST there too.
%   BUILD_MODULES(OUTDIR, 'verbose') also shows the compiler commands; pass
%   [] as OUTDIR for this folder.
%   FILES = BUILD_MODULES(...) returns the paths of the MEX files built.
%
%   The flags: C++17, and no contraction of a multiplication and an addition
%   into one fused multiply-add (-ffp-contract=off with GCC and Clang,
%   /fp:precise with Microsoft C++), since results are defined by separately
%   rounded double operations. In MATLAB, the array API with 64-bit sizes
%   and separate real and imaginary parts: -R2017b from MATLAB 9.4 (R2018a)
%   on, -largeArrayDims before. On Linux the linker version script
%   common/mex.map makes mexFunction and mexVersion, at the symbol version
%   MEX, the only exports (with mexfilerequiredapiversion, which MATLAB's
%   mex adds to record the API level).
%
%   MATLAB needs a C++ compiler chosen with "mex -setup C++"; Octave uses
%   mkoctfile with the compiler it was configured with (or the one named by
%   the environment variable CXX). Without one, BUILD_MODULES stops before
%   compiling anything.
%
%   Example
%     cd toolbox
%     build_modules
%     addpath(pwd)
%     [pairIndex, pairStart] = boxreach(1, [3 2]);
%
%   See also PIXELGRAPH_SELFTEST, MEX, MKOCTFILE.

  here = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = here;
  end
  verbose = nargin >= 2 && strcmpi(option, 'verbose');
  if nargin >= 2 && ~verbose
    error('build_modules:option', 'build_modules: the only option is ''verbose''');
  end

  root = fileparts(here);
  sources = dir(fullfile(root, 'modules', '*.cpp'));
  versionSource = fullfile(root, 'common', 'mexversion.cpp');
  versionScript = fullfile(root, 'common', 'mex.map');
  if isempty(sources) || ~exist(versionSource, 'file') || ~exist(versionScript, 'file')
    error('build_modules:noSources', ...
          'build_modules: no module sources in %s (modules/*.cpp, common/mexversion.cpp, common/mex.map)', ...
          root);
  end
  isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if isOctave
    [flags, compiler, restore] = octaveFlags(versionScript);
  else
    [flags, compiler] = matlabFlags(versionScript);
    restore = [];
  end
  if ~exist(outdir, 'dir')
    [ok, msg] = mkdir(outdir);
    if ~ok
      restoreEnvironment(restore);
      error('build_modules:outdir', 'build_modules: cannot create %s: %s', outdir, msg);
    end
  end
  outdir = absolutePath(outdir);
  includes = {['-I' fullfile(root, 'common')], ['-I' fullfile(root, 'kernels')]};
  if verbose
    flags{end + 1} = '-v';
  end

  fprintf('build_modules: compiling %d modules with %s into %s\n', numel(sources), compiler, ...
          outdir);
  built = cell(1, numel(sources));
  for k = 1:numel(sources)
    name = sources(k).name(1:end - 4);
    source = fullfile(root, 'modules', sources(k).name);
    target = fullfile(outdir, [name '.' mexext()]);
    back = pwd();
    objdir = tempname();
    try
      % The kernel first, on its own: mex names an object after its source's file name, which
      % the kernel shares with the gateway.
      objects = compileKernel(root, name, objdir, flags, includes, isOctave);
      if isOctave
        % mkoctfile quotes the paths it is given but not its output file: a bare file name in
        % the output folder works whatever that folder is called.
        args = [flags, includes, {'-o', [name '.' mexext()], source}, objects, {versionSource}];
        cd(outdir);
      else
        args = [flags, includes, {'-outdir', outdir, '-output', name, source}, objects, ...
                {versionSource}];
      end
      mex(args{:});
    catch err
      cd(back);
      removeFolder(objdir);
      restoreEnvironment(restore);
      error('build_modules:failed', 'build_modules: building %s failed: %s', name, err.message);
    end
    cd(back);
    removeFolder(objdir);
    helpFile = fullfile(here, [name '.m']);
    if ~strcmp(outdir, absolutePath(here)) && exist(helpFile, 'file')
      copyfile(helpFile, outdir);
    end
    built{k} = target;
    if verbose
      fprintf('\n');  % mkoctfile leaves its last command line open
    end
    fprintf('build_modules: built %s\n', target);
  end
  restoreEnvironment(restore);
  selftest = fullfile(here, 'pixelgraph_selftest.m');
  if ~strcmp(outdir, absolutePath(here)) && exist(selftest, 'file')
    copyfile(selftest, outdir);
  end
  fprintf('build_modules: pixelgraph_selftest runs the documented examples of every module\n');
  if nargout == 0
    clear built;
  end
end

function objects = compileKernel(root, name, objdir, flags, includes, isOctave)
  % The objects of the kernel files of module name (kernels/NAME.cpp, kernels/NAME_*.cpp) and of
  % the kernels kernels/uses.txt names for it, in the folder objdir.
  found = [];
  for kernel = [{name}, kernelUses(root, name)]
    found = [found; dir(fullfile(root, 'kernels', [kernel{1} '.cpp'])); ...
             dir(fullfile(root, 'kernels', [kernel{1} '_*.cpp']))]; %#ok<AGROW>
  end
  objects = {};
  if isempty(found)
    return;
  end
  mkdir(objdir);
  ext = '.o';
  if ~isOctave && ispc()
    ext = '.obj';
  end
  % The link flags are left out: this step only compiles.
  compileFlags = flags(cellfun(@isempty, regexp(flags, '^(-Wl,|LINKEXPORT|LDFLAGS)', 'once')));
  back = pwd();
  for k = 1:numel(found)
    source = fullfile(root, 'kernels', found(k).name);
    stem = found(k).name(1:end - 4);
    if isOctave
      cd(objdir);
      args = [compileFlags, includes, {'-c', source, '-o', [stem ext]}];
    else
      args = [compileFlags, includes, {'-c', '-outdir', objdir, source}];
    end
    try
      mex(args{:});
    catch err
      cd(back);
      rethrow(err);
    end
    cd(back);
    objects{end + 1} = fullfile(objdir, [stem ext]);
  end
end

function used = kernelUses(root, name)
  % The kernels module name links besides its own: its line "name: kernel ..." in
  % kernels/uses.txt, if it has one.
  used = {};
  lines = strsplit(fileread(fullfile(root, 'kernels', 'uses.txt')), {'\r', '\n'});
  for k = 1:numel(lines)
    parts = strsplit(strtrim(lines{k}));
    if ~isempty(parts) && strcmp(parts{1}, [name ':'])
      used = parts(2:end);
      used = used(~cellfun(@isempty, used));
    end
  end
end

function removeFolder(folder)
  if ~exist(folder, 'dir')
    return;
  end
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    % Octave asks before removing a folder with its contents unless told not to.
    confirm = confirm_recursive_rmdir(false);
    rmdir(folder, 's');
    confirm_recursive_rmdir(confirm);
  else
    rmdir(folder, 's');
  end
end

function [flags, compiler, restore] = octaveFlags(versionScript)
  % mkoctfile reads CXXFLAGS from the environment; CXX names the compiler.
  compiler = strtrim(mkoctfile('-p', 'CXX'));
  [status, ~] = system([compiler ' --version 2>&1']);
  if isempty(compiler) || status ~= 0
    error('build_modules:noCompiler', ...
          ['build_modules: no C++ compiler is set up: "%s" (mkoctfile -p CXX) does not run; ' ...
           'install one (on Debian: apt-get install g++) or name it in the environment variable CXX'], ...
          compiler);
  end
  restore = {'CXXFLAGS', getenv('CXXFLAGS')};
  cxxflags = strtrim(mkoctfile('-p', 'CXXFLAGS'));
  setenv('CXXFLAGS', [cxxflags ' -std=c++17 -ffp-contract=off']);
  flags = {};
  if isunix() && ~ismac()
    flags{end + 1} = ['-Wl,--version-script=' versionScript];
  end
end

function [flags, compiler] = matlabFlags(versionScript)
  % Through feval, which in Octave finds a package function where the dotted name would call
  % Octave's own mex: the test of this branch under Octave stands in for MATLAB's.
  cc = feval('mex.getCompilerConfigurations', 'C++', 'Selected');
  if isempty(cc)
    error('build_modules:noCompiler', ...
          ['build_modules: no C++ compiler is set up for mex: run "mex -setup C++", ' ...
           'then build_modules again']);
  end
  compiler = cc(1).Name;
  flags = {apiFlag(version())};
  if ispc() && ~isempty(strfind(lower(cc(1).Manufacturer), 'microsoft'))
    flags{end + 1} = 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise';
  else
    flags{end + 1} = 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off';
  end
  if isunix() && ~ismac()
    % Our version script replaces mex's own, which would define a second node MEX. mex puts the
    % value into a shell command line, so the path is quoted.
    flags = [flags, {'LINKEXPORT=', 'LINKEXPORTVER=', ...
                     ['LDFLAGS=$LDFLAGS -Wl,--version-script="' versionScript '"']}];
  end
end

function flag = apiFlag(release)
  % The array API of MATLAB 7.3, which the modules are written for: 64-bit sizes (mwSize,
  % mwIndex), real and imaginary parts apart. MATLAB 9.4 (R2018a) names it -R2017b; earlier
  % releases know it as -largeArrayDims, and some of them build with 32-bit sizes by default.
  v = sscanf(release, '%d.%d', 2);
  if numel(v) == 2 && (v(1) > 9 || (v(1) == 9 && v(2) >= 4))
    flag = '-R2017b';
  else
    flag = '-largeArrayDims';
  end
end

function restoreEnvironment(restore)
  if isempty(restore)
    return;
  end
  if isempty(restore{2})
    unsetenv(restore{1});
  else
    setenv(restore{1}, restore{2});
  end
end

function p = absolutePath(p)
  back = pwd();
  cd(p);
  p = pwd();
  cd(back);
end
