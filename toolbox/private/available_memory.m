function bytes = available_memory()
  % The memory available to new arrays, in bytes, as the host reports it (memory() where it
  % works, else Linux's MemAvailable); Inf where neither says.
  bytes = Inf;
  try
    [~, sys] = memory();
    bytes = sys.PhysicalMemory.Available;
    return;
  catch
  end
  try
    text = fileread('/proc/meminfo');
    kib = regexp(text, 'MemAvailable:\s*(\d+)', 'tokens', 'once');
    if ~isempty(kib)
      bytes = str2double(kib{1}) * 1024;
    end
  catch
  end
end
