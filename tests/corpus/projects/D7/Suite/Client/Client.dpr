program Client;

uses
  Forms,
  ClientMain in 'ClientMain.pas' {ClientForm},
  Protocol in '..\Common\Protocol.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TClientForm, ClientForm);
  Application.Run;
end.
