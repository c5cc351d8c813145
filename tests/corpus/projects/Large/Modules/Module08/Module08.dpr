library Module08;

uses
  System.SysUtils;

{$R *.res}

begin
end.
