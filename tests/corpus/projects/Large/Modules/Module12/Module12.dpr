library Module12;

uses
  System.SysUtils;

{$R *.res}

begin
end.
