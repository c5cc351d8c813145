program Report;

uses
  Forms;

{$R *.RES}

begin
  Application.Initialize;
  Application.Run;
end.
