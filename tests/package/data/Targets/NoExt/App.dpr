program App;
{$E ''}
uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
