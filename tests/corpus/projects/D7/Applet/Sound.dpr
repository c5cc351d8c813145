library Sound;

{ Control panel applet for the sound scheme editor }

uses
  CtlPanel,
  SoundApplet in 'SoundApplet.pas' {SoundModule: TAppletModule};

exports CPlApplet;

{$R *.RES}

{$E cpl}

begin
  Application.Initialize;
  Application.CreateForm(TSoundModule, SoundModule);
  Application.Run;
end.
