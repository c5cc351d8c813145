program BadRes;
begin
end.
