library Plug;

{$E cpl}

begin
end.
