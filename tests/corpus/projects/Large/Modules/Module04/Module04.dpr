library Module04;

uses
  System.SysUtils;

{$R *.res}

begin
end.
