function h = read_help(file)
  % Reads a help file or a function file: its help block (the comment lines that open the file,
  % or that follow a function file's first line, up to the first line that is not a comment;
  % without the leading %), its H1 line, the quoted texts of its Errors section and the code
  % lines of its Example section. In a help file (a module's), only blank lines and test or demo
  % blocks (%!) may follow the help block, since the file must stay help and tests only.
  text = fileread(file);
  raw = strsplit(text, "\n");
  if isempty(raw{end})
    raw(end) = [];
  end
  isFunction = ~isempty(raw) && ~isempty(regexp(raw{1}, '^function\s', 'once'));
  first = 1 + isFunction;
  last = numel(raw);
  for k = first:numel(raw)
    if isempty(regexp(raw{k}, '^%', 'once'))
      last = k - 1;
      break;
    end
  end
  if ~isFunction
    for k = last + 1:numel(raw)
      if ~isempty(raw{k}) && isempty(regexp(raw{k}, '^%!', 'once'))
        error('%s line %d is neither help nor a test block: %s', file, k, raw{k});
      end
    end
  end
  raw = raw(first:last);
  if isempty(raw)
    error('%s has no help', file);
  end
  h.lines = cell(1, numel(raw));
  for k = 1:numel(raw)
    h.lines{k} = raw{k}(2:end);
  end
  h.h1 = strtrim(h.lines{1});
  h.tests = numel(regexp(text, '^%!(test|assert|error|fail|warning)', 'lineanchors'));
  h.demos = numel(regexp(text, '^%!demo', 'lineanchors'));
  h.errors = {};
  h.example = {};
  section = '';
  for k = 2:numel(h.lines)
    l = h.lines{k};
    head = regexp(l, '^   (\S.*)$', 'tokens', 'once');
    if ~isempty(head)
      section = strtok(head{1}, ' ,');
      continue;
    end
    if strcmp(section, 'Errors')
      texts = regexp(l, '"([^"]*)"', 'tokens');
      for t = texts
        % Only the text that opens an entry, not quotations inside its explanation.
        if ~isempty(regexp(l, ['^\s+"' regexptranslate('escape', t{1}{1}) '"'], 'once'))
          h.errors{end + 1} = t{1}{1};
        end
      end
    elseif strcmp(section, 'Example') && ~isempty(regexp(l, '^     \S', 'once'))
      h.example{end + 1} = strtrim(l);
    end
  end
end
