function opts = parse_options(caller, opts, args)
  % Name-value pairs in ARGS over the defaults in the struct OPTS; names match without regard to
  % case. CALLER names the function in the error messages.
  if mod(numel(args), 2) ~= 0
    error([caller ':options'], '%s: options come in name-value pairs', caller);
  end
  names = fieldnames(opts);
  for k = 1:2:numel(args)
    hit = [];
    if ischar(args{k})
      hit = find(strcmpi(args{k}, names));
    end
    if isempty(hit)
      name = args{k};
      if ~ischar(name)
        name = class(name);
      end
      error([caller ':options'], '%s: unknown option "%s"; the options are %s', caller, name, ...
            strjoin(names', ', '));
    end
    opts.(names{hit}) = args{k + 1};
  end
end
