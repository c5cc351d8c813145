program App;

uses
  Forms,
  uMain in 'uMain.pas' {frmMain},
  uData in 'uData.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TfrmMain, frmMain);
  Application.Run;
end.
