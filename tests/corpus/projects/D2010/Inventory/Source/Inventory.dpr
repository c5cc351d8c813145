program Inventory;

uses
  Forms,
  StockList in 'StockList.pas' {StockListForm},
  Stock in 'Stock.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.MainFormOnTaskbar := True;
  Application.CreateForm(TStockListForm, StockListForm);
  Application.Run;
end.
