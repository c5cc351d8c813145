program Atlas;

uses
  Forms,
  AtlasView in 'AtlasView.pas' {AtlasViewForm},
  Tiles in 'Tiles.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := True;
  Application.CreateForm(TAtlasViewForm, AtlasViewForm);
  Application.Run;
end.
