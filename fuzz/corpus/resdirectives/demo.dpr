program Demo;

uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
