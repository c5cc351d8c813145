program Mapper;

uses
  Forms,
  MapView in 'MapView.pas' {MapViewForm},
  Tiles in 'Tiles.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := True;
  Application.CreateForm(TMapViewForm, MapViewForm);
  Application.Run;
end.
