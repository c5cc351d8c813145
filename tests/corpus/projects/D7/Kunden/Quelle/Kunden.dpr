program Kunden;

uses
  Forms,
  KundenListe in 'KundenListe.pas' {frmListe};

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TfrmListe, frmListe);
  Application.Run;
end.
