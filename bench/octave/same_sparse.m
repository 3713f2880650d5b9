function same = same_sparse(A, B)
  % Equal sizes and equal non-zero entries (a module keeps the zeros it is given as stored
  % entries, while sparse() and the products drop them).
  [ia, ja, va] = find(A);
  [ib, jb, vb] = find(B);
  ka = va ~= 0;
  same = isequal(size(A), size(B)) && isequal([ia(ka) ja(ka) va(ka)], [ib jb vb]);
end
