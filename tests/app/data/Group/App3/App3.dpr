program App3;

uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
