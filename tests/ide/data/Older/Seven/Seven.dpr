program Seven;

uses
  Forms,
  uMain in 'Src\uMain.pas' {frmMain},
  uData in 'uData.pas' {DataMod: TDataModule},
  SysUtils;

{$R *.res}

begin
end.
