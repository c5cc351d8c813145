program Indexer;

{$APPTYPE CONSOLE}

uses
  SysUtils;

begin
  Writeln('indexing');
end.
