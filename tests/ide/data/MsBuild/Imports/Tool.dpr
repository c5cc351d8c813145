library Tool;

uses
  uTool in 'uTool.pas';

{$R *.res}

begin
end.
