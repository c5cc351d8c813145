program Direct;

{$APPTYPE CONSOLE}

begin
end.
