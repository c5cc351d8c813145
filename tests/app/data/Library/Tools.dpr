library Tools;

uses
  SysUtils;

{$R *.res}

begin
end.
