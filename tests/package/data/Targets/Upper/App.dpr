program App;
{$E EXE}
uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
