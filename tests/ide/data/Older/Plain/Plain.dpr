program Plain;
begin
end.
