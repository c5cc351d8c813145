program Notes;

uses
  Forms,
  NotesMain in 'NotesMain.pas' {NotesForm};

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TNotesForm, NotesForm);
  Application.Run;
end.
