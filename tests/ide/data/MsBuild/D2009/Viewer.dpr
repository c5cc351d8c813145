program Viewer;

uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
