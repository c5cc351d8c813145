program Viewer;

uses
  Forms,
  MainForm in 'MainForm.pas' {frmMain},
  About in 'About.pas' {AboutBox};

{$R *.res}

begin
  Application.Initialize;
  Application.Title := 'Image Viewer';
  Application.CreateForm(TfrmMain, frmMain);
  Application.Run;
end.
