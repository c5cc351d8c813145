program Studio;

uses
  Forms,
  StudioMain in 'StudioMain.pas' {MainForm},
  StudioData in 'StudioData.pas' {DataModule1: TDataModule};

{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := False;
  Application.CreateForm(TMainForm, MainForm);
  Application.CreateForm(TDataModule1, DataModule1);
  Application.Run;
end.
