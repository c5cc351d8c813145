program Mixed;

uses
  Forms;

{$R *.res}

begin
  Application.Initialize;
  Application.Run;
end.
