program Server;

{$APPTYPE CONSOLE}

uses
  SysUtils,
  Protocol in '..\Common\Protocol.pas';

begin
  RunServer;
end.
