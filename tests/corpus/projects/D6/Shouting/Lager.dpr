program Lager;

{ Lagerverwaltung für die Filiale München © 2002 }

uses
  Forms,
  Haupt in 'Haupt.pas' {frmHaupt};

{$R *.RES}

begin
  Application.Initialize;
  Application.CreateForm(TfrmHaupt, frmHaupt);
  Application.Run;
end.
