program Viewer2006;

uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
