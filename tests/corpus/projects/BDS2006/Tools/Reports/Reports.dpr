library Reports;

uses
  SysUtils,
  Classes,
  ReportExports in 'ReportExports.pas';

{$R *.res}

exports
  PrintReport;

begin
end.
