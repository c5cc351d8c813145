library KbdHook;

uses
  Windows,
  HookProc in 'HookProc.pas';

{$R *.res}

exports
  InstallHook, RemoveHook;

begin
end.
