library Comp;

{$LIBSUFFIX '100'}
(*$EXTENSION ocx*)

begin
end.
