program Applet;

{$E cpl}

begin
end.
