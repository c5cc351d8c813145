program Upgraded;
begin
end.
