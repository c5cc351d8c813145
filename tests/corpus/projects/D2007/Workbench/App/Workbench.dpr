program Workbench;

uses
  Forms,
  WorkbenchMain in 'WorkbenchMain.pas' {WorkbenchForm};

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TWorkbenchForm, WorkbenchForm);
  Application.Run;
end.
