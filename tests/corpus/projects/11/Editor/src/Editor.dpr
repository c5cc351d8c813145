program Editor;

{ Texteditor für die Übersetzer }

uses
  Vcl.Forms,
  Editor.Main in 'Editor.Main.pas' {MainForm};

{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := True;
  Application.CreateForm(TMainForm, MainForm);
  Application.Run;
end.
