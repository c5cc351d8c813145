program Bare;
begin
end.
