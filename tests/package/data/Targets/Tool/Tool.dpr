library Tool;

uses
  SysUtils,
  Classes;

{$R *.res}

begin
end.
