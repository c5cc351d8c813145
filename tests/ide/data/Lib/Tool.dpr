{ Shared helpers }
library Tool;

uses
  SysUtils;

// {$E cpl} in a comment does not count

begin
end.
