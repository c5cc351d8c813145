library Export;

{$LIBPREFIX 'wb_'}

uses
  SysUtils,
  ExportMain in 'ExportMain.pas';

exports
  PluginInit;

begin
end.
