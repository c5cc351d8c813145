program Scanner;

{$APPTYPE CONSOLE}

{$R *.res}

uses
  System.SysUtils,
  Scanner.Main in 'Scanner.Main.pas';

begin
  try
    RunScanner;
  except
    on E: Exception do
      Writeln(E.ClassName, ': ', E.Message);
  end;
end.
