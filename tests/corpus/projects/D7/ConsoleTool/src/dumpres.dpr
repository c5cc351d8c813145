program dumpres;

{$APPTYPE CONSOLE}

uses
  SysUtils,
  Classes,
  ResReader in 'ResReader.pas';

var
  I: Integer;
begin
  for I := 1 to ParamCount do
    DumpFile(ParamStr(I));
end.
